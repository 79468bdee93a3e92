#pragma once

#include <cstdint>
#include <ostream>

// A media time: value / timescale seconds, or one of the non-numeric kinds that the flags
// name (invalid, indefinite, positive or negative infinity). A plain value type, usable on
// any thread.
using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;
using CMTimeEpoch = std::int64_t;
using CMTimeFlags = std::uint32_t;

inline constexpr CMTimeFlags kCMTimeFlags_Valid = 1U << 0;
inline constexpr CMTimeFlags kCMTimeFlags_HasBeenRounded = 1U << 1;
inline constexpr CMTimeFlags kCMTimeFlags_PositiveInfinity = 1U << 2;
inline constexpr CMTimeFlags kCMTimeFlags_NegativeInfinity = 1U << 3;
inline constexpr CMTimeFlags kCMTimeFlags_Indefinite = 1U << 4;
inline constexpr CMTimeFlags kCMTimeFlags_ImpliedValueFlagsMask =
    kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite;

// The largest timescale a computed time may get.
inline constexpr CMTimeScale kCMTimeMaxTimescale = 0x7fffffff;

struct CMTime {
  CMTimeValue value = 0;
  CMTimeScale timescale = 0;
  CMTimeFlags flags = 0;
  CMTimeEpoch epoch = 0;
};

inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeIndefinite{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
inline constexpr CMTime kCMTimePositiveInfinity{
    0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
inline constexpr CMTime kCMTimeNegativeInfinity{
    0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};

// The classification tests, as functions.
constexpr bool CMTIME_IS_VALID(CMTime t) {
  return (t.flags & kCMTimeFlags_Valid) != 0;
}
constexpr bool CMTIME_IS_INVALID(CMTime t) {
  return !CMTIME_IS_VALID(t);
}
constexpr bool CMTIME_IS_INDEFINITE(CMTime t) {
  return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_Indefinite) != 0;
}
constexpr bool CMTIME_IS_POSITIVE_INFINITY(CMTime t) {
  return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_PositiveInfinity) != 0;
}
constexpr bool CMTIME_IS_NEGATIVE_INFINITY(CMTime t) {
  return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_NegativeInfinity) != 0;
}
constexpr bool CMTIME_IS_NUMERIC(CMTime t) {
  return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_ImpliedValueFlagsMask) == 0;
}
constexpr bool CMTIME_HAS_BEEN_ROUNDED(CMTime t) {
  return CMTIME_IS_NUMERIC(t) && (t.flags & kCMTimeFlags_HasBeenRounded) != 0;
}

// A numeric time of value/timescale seconds. A timescale that is not positive gives an
// invalid time (no time can be counted in such units).
CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// `seconds` in units of 1/preferredTimescale, rounded to the nearest unit (halves away from
// zero; the time is then marked rounded). NaN gives an invalid time, the infinities give the
// infinite times, a timescale that is not positive an invalid time. When the value would not
// fit in 64 bits the timescale is halved until it does.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// value / timescale; NaN for invalid and indefinite times, +/-infinity for the infinite ones.
double CMTimeGetSeconds(CMTime time);
// -1, 0 or 1. Numeric times compare as exact rationals whatever their timescales. Order of
// kinds: negative infinity < numeric < indefinite < positive infinity < invalid.
std::int32_t CMTimeCompare(CMTime a, CMTime b);
// Invalid if either is invalid; else indefinite if either is indefinite; +inf plus -inf is
// invalid; an infinite operand otherwise gives that infinity. Equal timescales are kept;
// different ones give their least common multiple, capped at kCMTimeMaxTimescale (the value
// is then rounded and the result marked rounded).
CMTime CMTimeAdd(CMTime a, CMTime b);
// a - b with the rules of CMTimeAdd (b's infinity is negated first).
CMTime CMTimeSubtract(CMTime a, CMTime b);
// The time expressed in `timescale` units, rounded to nearest; non-numeric times unchanged.
CMTime CMTimeConvertScale(CMTime time, CMTimeScale timescale);
CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier);
CMTime CMTimeAbsoluteValue(CMTime time);
CMTime CMTimeMinimum(CMTime a, CMTime b);
CMTime CMTimeMaximum(CMTime a, CMTime b);

// Equality as CMTimeCompare sees it (10/1 equals 10000/1000), so tests can EXPECT_EQ times.
inline bool operator==(CMTime a, CMTime b) {
  return CMTimeCompare(a, b) == 0;
}

std::ostream& operator<<(std::ostream& out, CMTime time);
