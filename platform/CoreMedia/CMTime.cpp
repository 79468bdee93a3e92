/*
 * Does arithmetic on rational media times, in 128-bit integers where two timescales meet, so that
 * products of 64-bit values and 32-bit timescales do not overflow on the way. Operations first
 * sort out the non-numeric kinds, whose value and timescale fields carry no amount, and then work
 * on plain numbers. Results that do not fit in 64 bits either move to a coarser timescale or
 * become an infinity, depending on the operation. Once a time has lost precision, the rounded flag
 * is carried into the times computed from it by adding, scaling or converting.
 */
#include "platform/CoreMedia/CMTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Wide = __int128;

constexpr CMTimeValue kMaxValue = std::numeric_limits<CMTimeValue>::max();
constexpr CMTimeValue kMinValue = std::numeric_limits<CMTimeValue>::min();

// num / den rounded to nearest, halves away from zero; den > 0.
Wide roundedDivide(Wide num, Wide den) {
  // Integer division truncates toward zero and the remainder takes the sign of num: -7 / 2 gives
  // -3 with remainder -1, which is then rounded to -4.
  const Wide quotient = num / den;
  const Wide remainder = num % den;
  const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
  // The direction comes from num because the quotient may be 0 and carry no sign: -1 / 2 must give
  // -1.
  if (twice >= den) return num < 0 ? quotient - 1 : quotient + 1;
  return quotient;
}

bool fits(Wide value) {
  return value >= kMinValue && value <= kMaxValue;
}

// The time num/den seconds in units of `timescale`, halving the timescale while the value
// does not fit in 64 bits; an amount too large even in whole seconds becomes an infinity.
CMTime makeRational(Wide num, Wide den, Wide timescale, CMTimeEpoch epoch, bool rounded) {
  for (;;) {
    // Starts again from the exact num at each timescale, so rounding errors do not build up. For
    // 2^62 seconds at timescale 4, the values 2^64 and 2^63 do not fit, and the time ends as 2^62
    // at timescale 1, marked rounded.
    const Wide scaled = num * timescale;
    const Wide value = roundedDivide(scaled, den);
    if (fits(value)) {
      CMTime t{static_cast<CMTimeValue>(value), static_cast<CMTimeScale>(timescale),
               kCMTimeFlags_Valid, epoch};
      // Multiplying back shows whether the division was exact.
      if (rounded || value * den != scaled) t.flags |= kCMTimeFlags_HasBeenRounded;
      return t;
    }
    if (timescale == 1) return num < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
    timescale /= 2;
    rounded = true;
  }
}

// Rank of each kind in the comparison order.
int kindRank(CMTime t) {
  // Validity is tested first because the other tests are false for an invalid time, which would
  // then fall through to the numeric rank.
  if (!CMTIME_IS_VALID(t)) return 4;
  if (CMTIME_IS_NEGATIVE_INFINITY(t)) return 0;
  if (CMTIME_IS_POSITIVE_INFINITY(t)) return 3;
  if (CMTIME_IS_INDEFINITE(t)) return 2;
  return 1;
}

CMTime negated(CMTime t) {
  if (CMTIME_IS_POSITIVE_INFINITY(t)) return kCMTimeNegativeInfinity;
  if (CMTIME_IS_NEGATIVE_INFINITY(t)) return kCMTimePositiveInfinity;
  return t;  // numeric times are negated by the caller, in wide arithmetic
}

CMTime addSigned(CMTime a, CMTime b, int sign) {
  if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
  if (CMTIME_IS_INDEFINITE(a) || CMTIME_IS_INDEFINITE(b)) return kCMTimeIndefinite;
  // Flips just an infinity; a numeric b gets its sign below. From here on, a time that is not
  // numeric must be an infinity.
  if (sign < 0) b = negated(b);
  const bool aInfinite = !CMTIME_IS_NUMERIC(a);
  const bool bInfinite = !CMTIME_IS_NUMERIC(b);
  if (aInfinite && bInfinite) {
    // Since b is already negated for a subtraction, +infinity minus +infinity meets opposite signs
    // here and is invalid.
    return CMTIME_IS_POSITIVE_INFINITY(a) == CMTIME_IS_POSITIVE_INFINITY(b) ? a : kCMTimeInvalid;
  }
  if (aInfinite) return a;
  if (bInfinite) return b;
  // Numeric times from different epochs have no common zero, so no sum is given.
  if (a.epoch != b.epoch) return kCMTimeInvalid;

  const bool rounded = ((a.flags | b.flags) & kCMTimeFlags_HasBeenRounded) != 0;
  // Widened before the sign is applied, since the smallest 64-bit value cannot be negated in 64
  // bits.
  const Wide bValue = sign * static_cast<Wide>(b.value);
  if (a.timescale == b.timescale) {
    // With one shared timescale the sum is exact unless it leaves the 64-bit range and
    // makeRational has to halve the timescale.
    return makeRational(static_cast<Wide>(a.value) + bValue, a.timescale, a.timescale, a.epoch,
                        rounded);
  }
  const Wide lcm =
      std::lcm(static_cast<std::int64_t>(a.timescale), static_cast<std::int64_t>(b.timescale));
  const Wide timescale = lcm > kCMTimeMaxTimescale ? kCMTimeMaxTimescale : lcm;
  // Cross-multiplies to a common denominator: 1/2 + 1/3 has num 5, den 6 and timescale 6, giving
  // 5/6. With positive timescales num stays below 2^95, so makeRational's product with a 31-bit
  // timescale still fits in 128 bits.
  const Wide num = static_cast<Wide>(a.value) * b.timescale + bValue * a.timescale;
  const Wide den = static_cast<Wide>(a.timescale) * b.timescale;
  return makeRational(num, den, timescale, a.epoch, rounded || lcm > kCMTimeMaxTimescale);
}

}  // namespace

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
  if (timescale <= 0) return kCMTimeInvalid;
  return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
  // The timescale is checked before the infinities, so an infinite amount with timescale 0 is
  // invalid, not infinite.
  if (std::isnan(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
  if (std::isinf(seconds)) return seconds > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
  CMTimeScale timescale = preferredTimescale;
  bool rounded = false;
  for (;;) {
    const double product = seconds * timescale;
    // For example 0.001 seconds at timescale 600 is 0.6 units, stored as 1/600 and marked rounded.
    const double value = std::round(product);
    // 2^63 is exactly representable; anything below it converts without overflow.
    if (std::fabs(value) < 9223372036854775808.0) {
      CMTime t{static_cast<CMTimeValue>(value), timescale, kCMTimeFlags_Valid, 0};
      if (rounded || value != product) t.flags |= kCMTimeFlags_HasBeenRounded;
      return t;
    }
    if (timescale == 1) return seconds > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    timescale /= 2;
    rounded = true;
  }
}

double CMTimeGetSeconds(CMTime time) {
  if (!CMTIME_IS_VALID(time) || CMTIME_IS_INDEFINITE(time)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (CMTIME_IS_POSITIVE_INFINITY(time)) return std::numeric_limits<double>::infinity();
  if (CMTIME_IS_NEGATIVE_INFINITY(time)) return -std::numeric_limits<double>::infinity();
  // Values beyond 2^53 may lose their lowest digits in the conversion to double.
  return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}

std::int32_t CMTimeCompare(CMTime a, CMTime b) {
  const int rankA = kindRank(a);
  const int rankB = kindRank(b);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  // Two times of the same non-numeric kind are equal, so an invalid time equals another invalid
  // time.
  if (rankA != 1) return 0;
  // The epoch outweighs the value: a time in a lower epoch sorts first however large it is.
  if (a.epoch != b.epoch) return a.epoch < b.epoch ? -1 : 1;
  // Comparing cross products avoids division: 1/3 against 333/1000 is 1000 against 999, so the
  // first is larger. This relies on positive timescales.
  const Wide left = static_cast<Wide>(a.value) * b.timescale;
  const Wide right = static_cast<Wide>(b.value) * a.timescale;
  if (left == right) return 0;
  return left < right ? -1 : 1;
}

CMTime CMTimeAdd(CMTime a, CMTime b) {
  return addSigned(a, b, 1);
}

CMTime CMTimeSubtract(CMTime a, CMTime b) {
  return addSigned(a, b, -1);
}

CMTime CMTimeConvertScale(CMTime time, CMTimeScale timescale) {
  if (!CMTIME_IS_NUMERIC(time)) return time;
  if (timescale <= 0) return kCMTimeInvalid;
  if (timescale == time.timescale) return time;
  const Wide num = static_cast<Wide>(time.value) * timescale;
  const Wide value = roundedDivide(num, time.timescale);
  // The caller asked for this exact timescale, so an oversized value becomes an infinity here and
  // the timescale is not halved as it is in addition.
  if (!fits(value)) return value < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
  // Copying the flags keeps an earlier rounded mark even when this conversion is exact, as from
  // 1/30 to 20/600.
  CMTime t{static_cast<CMTimeValue>(value), timescale, time.flags, time.epoch};
  if (value * time.timescale != num) t.flags |= kCMTimeFlags_HasBeenRounded;
  return t;
}

CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier) {
  if (!CMTIME_IS_VALID(time) || std::isnan(multiplier)) return kCMTimeInvalid;
  if (CMTIME_IS_INDEFINITE(time)) return time;
  if (!CMTIME_IS_NUMERIC(time)) {
    // Zero times an infinity has no defined amount.
    if (multiplier == 0) return kCMTimeInvalid;
    return multiplier > 0 ? time : negated(time);
  }
  // The product is computed in double, so values beyond 2^53 may lose low digits; the timescale is
  // kept.
  const double product = static_cast<double>(time.value) * multiplier;
  if (std::isinf(product) || std::fabs(std::round(product)) >= 9223372036854775808.0) {
    return product < 0 ? kCMTimeNegativeInfinity : kCMTimePositiveInfinity;
  }
  const double value = std::round(product);
  CMTime t{static_cast<CMTimeValue>(value), time.timescale, time.flags, time.epoch};
  if (value != product) t.flags |= kCMTimeFlags_HasBeenRounded;
  return t;
}

CMTime CMTimeAbsoluteValue(CMTime time) {
  if (CMTIME_IS_NEGATIVE_INFINITY(time)) return kCMTimePositiveInfinity;
  if (!CMTIME_IS_NUMERIC(time) || time.value >= 0) return time;
  // The smallest 64-bit value has no positive counterpart in 64 bits.
  if (time.value == kMinValue) return kCMTimePositiveInfinity;
  time.value = -time.value;
  return time;
}

CMTime CMTimeMinimum(CMTime a, CMTime b) {
  // Needed because CMTimeCompare ranks invalid times last, which would make the other operand win
  // and hide the invalid one.
  if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
  // On a tie the first operand is returned, which matters when equal times differ in timescale,
  // such as 10/1 and 10000/1000.
  return CMTimeCompare(a, b) <= 0 ? a : b;
}

CMTime CMTimeMaximum(CMTime a, CMTime b) {
  if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
  return CMTimeCompare(a, b) >= 0 ? a : b;
}

// Names the non-numeric kinds before the fields are printed. CMTimeMake(5, 2) prints as {5/2 =
// 2.5}; epoch and rounding appear just when they apply.
std::ostream& operator<<(std::ostream& out, CMTime time) {
  if (!CMTIME_IS_VALID(time)) return out << "INVALID";
  if (CMTIME_IS_INDEFINITE(time)) return out << "INDEFINITE";
  if (CMTIME_IS_POSITIVE_INFINITY(time)) return out << "+INFINITY";
  if (CMTIME_IS_NEGATIVE_INFINITY(time)) return out << "-INFINITY";
  out << "{" << time.value << "/" << time.timescale << " = " << CMTimeGetSeconds(time);
  if (time.epoch != 0) out << ", epoch " << time.epoch;
  if (CMTIME_HAS_BEEN_ROUNDED(time)) out << ", rounded";
  return out << "}";
}
