/*
 * Pins the arithmetic of rational times: construction, conversion to and from seconds,
 * classification, ordering, and addition and subtraction. Two kinds of equality are used. The ==
 * operator treats 1/2 and 500/1000 as equal, while expectSame also demands the same value,
 * timescale, flags and epoch, so it is the one to use where the chosen timescale or the rounding
 * flag matters. Special times such as invalid, indefinite and the infinities run through the same
 * tables as ordinary ones, because their precedence is part of the contract.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/CoreMedia/CMTime.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Exact field comparison, unlike operator== which compares the rationals.
void expectSame(CMTime actual, CMTime expected) {
  EXPECT_EQ(actual.value, expected.value) << actual;
  EXPECT_EQ(actual.timescale, expected.timescale) << actual;
  EXPECT_EQ(actual.flags, expected.flags) << actual;
  EXPECT_EQ(actual.epoch, expected.epoch) << actual;
}

// Expected flags for a result that is usable but had to lose precision.
constexpr CMTimeFlags kRounded = kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded;

TEST(CMTimeTest, MakeWithTimescaleThatIsNotPositiveIsInvalid) {
  // The fraction is kept as given: 5/10 is not reduced to 1/2.
  expectSame(CMTimeMake(5, 10), CMTime{5, 10, kCMTimeFlags_Valid, 0});
  EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMake(5, 0)));
  EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMake(5, -1)));
}

// The expected time is compared field by field, so a row also fixes whether the rounding flag is
// set.
struct SecondsCase {
  double seconds;
  CMTimeScale timescale;
  CMTime expected;
};

class MakeWithSeconds : public testing::TestWithParam<SecondsCase> {};

TEST_P(MakeWithSeconds, RoundsToNearestUnit) {
  expectSame(CMTimeMakeWithSeconds(GetParam().seconds, GetParam().timescale), GetParam().expected);
}

// The value is seconds times timescale, rounded to the nearest integer with halves going away from
// zero: 0.0004 * 1000 = 0.4 gives 0, 0.0005 * 1000 = 0.5 gives 1, and -0.5 gives -1. The rounded
// flag appears only when something was lost, so 1.5 * 1000 = 1500 goes without it. Infinite
// seconds map to the matching infinity, while NaN or a zero timescale gives an invalid time.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeWithSeconds,
    testing::Values(SecondsCase{1.5, 1000, {1500, 1000, kCMTimeFlags_Valid, 0}},
                    SecondsCase{0.1, 1000, {100, 1000, kCMTimeFlags_Valid, 0}},
                    SecondsCase{0.0004, 1000, {0, 1000, kRounded, 0}},
                    SecondsCase{0.0005, 1000, {1, 1000, kRounded, 0}},
                    SecondsCase{-0.0005, 1000, {-1, 1000, kRounded, 0}},
                    SecondsCase{2.25, 600, {1350, 600, kCMTimeFlags_Valid, 0}},
                    SecondsCase{1.0 / 3, 600, {200, 600, kCMTimeFlags_Valid, 0}},
                    SecondsCase{0.25, 1000000000, {250000000, 1000000000, kCMTimeFlags_Valid, 0}},
                    SecondsCase{kNaN, 1000, kCMTimeInvalid},
                    SecondsCase{kInf, 1000, kCMTimePositiveInfinity},
                    SecondsCase{-kInf, 1000, kCMTimeNegativeInfinity},
                    SecondsCase{1.0, 0, kCMTimeInvalid},
                    // 1e10 s at nanoseconds does not fit 64 bits: the timescale is halved.
                    SecondsCase{1e10, 1000000000, {5000000000000000000, 500000000, kRounded, 0}}));

struct GetSecondsCase {
  CMTime time;
  double expected;
};

TEST(CMTimeTest, GetSeconds) {
  const GetSecondsCase cases[] = {
      {CMTimeMake(1500, 1000), 1.5},   {CMTimeMake(-1, 4), -0.25},       {kCMTimeZero, 0.0},
      {kCMTimePositiveInfinity, kInf}, {kCMTimeNegativeInfinity, -kInf},
  };
  for (const auto& c : cases) EXPECT_EQ(CMTimeGetSeconds(c.time), c.expected) << c.time;
  // NaN compares unequal even to itself, so these two kinds cannot sit in the table above, which
  // uses EXPECT_EQ.
  EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
  EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeIndefinite)));
}

// Valid is wider than numeric: indefinite and infinite times are valid but not numeric. Each
// special kind answers to its own predicate and to no other one.
TEST(CMTimeTest, Classification) {
  struct Case {
    CMTime time;
    bool valid, numeric, indefinite, positiveInfinity, negativeInfinity;
  };
  const Case cases[] = {
      {CMTimeMake(1, 1), true, true, false, false, false},
      {kCMTimeInvalid, false, false, false, false, false},
      {kCMTimeIndefinite, true, false, true, false, false},
      {kCMTimePositiveInfinity, true, false, false, true, false},
      {kCMTimeNegativeInfinity, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMTIME_IS_VALID(c.time), c.valid) << c.time;
    EXPECT_EQ(CMTIME_IS_INVALID(c.time), !c.valid) << c.time;
    EXPECT_EQ(CMTIME_IS_NUMERIC(c.time), c.numeric) << c.time;
    EXPECT_EQ(CMTIME_IS_INDEFINITE(c.time), c.indefinite) << c.time;
    EXPECT_EQ(CMTIME_IS_POSITIVE_INFINITY(c.time), c.positiveInfinity) << c.time;
    EXPECT_EQ(CMTIME_IS_NEGATIVE_INFINITY(c.time), c.negativeInfinity) << c.time;
  }
}

TEST(CMTimeTest, CompareOrdersKindsAndRationals) {
  // In ascending order; entries in one group compare equal.
  const std::vector<std::vector<CMTime>> ordered = {
      {kCMTimeNegativeInfinity},
      {CMTimeMake(-1, 1), CMTimeMake(-1000, 1000)},
      {kCMTimeZero, CMTimeMake(0, 600)},
      {CMTimeMake(1, 3), CMTimeMake(200, 600)},
      {CMTimeMake(10, 1), CMTimeMake(10000, 1000), CMTimeMake(6000, 600)},
      {CMTimeMake(std::numeric_limits<CMTimeValue>::max(), 1)},
      {kCMTimeIndefinite},
      {kCMTimePositiveInfinity},
      {kCMTimeInvalid},
  };
  // Every group is compared with every group in both directions, so the test covers antisymmetry
  // and equality as well as order.
  for (size_t i = 0; i < ordered.size(); ++i) {
    for (size_t j = 0; j < ordered.size(); ++j) {
      // The position of the groups decides the result: an earlier group gives -1, the same group 0
      // and a later one 1.
      const int expected = i < j ? -1 : (i == j ? 0 : 1);
      for (CMTime a : ordered[i]) {
        for (CMTime b : ordered[j]) EXPECT_EQ(CMTimeCompare(a, b), expected) << a << " vs " << b;
      }
    }
  }
}

// One pair of operands serves both operations; the difference is a minus b, so swapping the
// operands changes the row.
struct ArithmeticCase {
  CMTime a;
  CMTime b;
  CMTime sum;
  CMTime difference;
};

class Arithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(Arithmetic, AddAndSubtract) {
  // The strict comparison matters here, because the timescale of the result is part of what is
  // being checked.
  expectSame(CMTimeAdd(GetParam().a, GetParam().b), GetParam().sum);
  expectSame(CMTimeSubtract(GetParam().a, GetParam().b), GetParam().difference);
}

constexpr CMTimeFlags kValid = kCMTimeFlags_Valid;
const CMTime kTwelve = CMTimeMake(12000, 1000);

// With a common multiple of 3000, 3/600 becomes 15/3000 and 1/1000 becomes 3/3000, giving 18 and
// 12. In the capped row each operand comes to about 2.15 units at the maximum timescale and rounds
// to 2, hence 4 and 0. Among special operands invalid wins over indefinite, and indefinite wins
// over infinity. Adding opposite infinities or subtracting equal ones has no meaningful answer and
// is invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arithmetic,
    testing::Values(
        // Equal timescales are kept.
        ArithmeticCase{
            kTwelve, CMTimeMake(5000, 1000), {17000, 1000, kValid, 0}, {7000, 1000, kValid, 0}},
        // Different timescales: their least common multiple.
        ArithmeticCase{CMTimeMake(1, 2), CMTimeMake(1, 3), {5, 6, kValid, 0}, {1, 6, kValid, 0}},
        ArithmeticCase{
            CMTimeMake(3, 600), CMTimeMake(1, 1000), {18, 3000, kValid, 0}, {12, 3000, kValid, 0}},
        // A least common multiple above the maximum is capped and the value rounded.
        ArithmeticCase{CMTimeMake(1, 1000000000),
                       CMTimeMake(1, 999999999),
                       {4, kCMTimeMaxTimescale, kRounded, 0},
                       {0, kCMTimeMaxTimescale, kRounded, 0}},
        ArithmeticCase{kCMTimeInvalid, kTwelve, kCMTimeInvalid, kCMTimeInvalid},
        ArithmeticCase{kTwelve, kCMTimeInvalid, kCMTimeInvalid, kCMTimeInvalid},
        ArithmeticCase{kCMTimeInvalid, kCMTimeIndefinite, kCMTimeInvalid, kCMTimeInvalid},
        ArithmeticCase{kCMTimeIndefinite, kTwelve, kCMTimeIndefinite, kCMTimeIndefinite},
        ArithmeticCase{kTwelve, kCMTimeIndefinite, kCMTimeIndefinite, kCMTimeIndefinite},
        ArithmeticCase{kCMTimePositiveInfinity, kCMTimeIndefinite, kCMTimeIndefinite,
                       kCMTimeIndefinite},
        ArithmeticCase{kCMTimePositiveInfinity, kCMTimeNegativeInfinity, kCMTimeInvalid,
                       kCMTimePositiveInfinity},
        ArithmeticCase{kCMTimePositiveInfinity, kCMTimePositiveInfinity, kCMTimePositiveInfinity,
                       kCMTimeInvalid},
        ArithmeticCase{kCMTimeNegativeInfinity, kCMTimeNegativeInfinity, kCMTimeNegativeInfinity,
                       kCMTimeInvalid},
        ArithmeticCase{kTwelve, kCMTimePositiveInfinity, kCMTimePositiveInfinity,
                       kCMTimeNegativeInfinity},
        ArithmeticCase{kCMTimeNegativeInfinity, kTwelve, kCMTimeNegativeInfinity,
                       kCMTimeNegativeInfinity}));

// Twice the largest 64-bit value does not fit, but 2 * max / 1000 equals max / 500, so halving the
// timescale brings the value back into range.
TEST(CMTimeTest, OverflowingSumHalvesTheTimescale) {
  const CMTime big = CMTimeMake(std::numeric_limits<CMTimeValue>::max(), 1000);
  const CMTime sum = CMTimeAdd(big, big);
  EXPECT_EQ(sum.timescale, 500);
  EXPECT_TRUE(CMTIME_HAS_BEEN_ROUNDED(sum));
  // The sum is about 1.8e16 seconds, where neighbouring doubles lie 4 apart, so this tolerance
  // accepts only the same double.
  EXPECT_NEAR(CMTimeGetSeconds(sum), 2 * CMTimeGetSeconds(big), 1.0);
}

TEST(CMTimeTest, ConvertScaleMinimumMaximumAbsolute) {
  // 1/3 of 1000 units is 333.33, so the value becomes 333 and is marked as rounded.
  expectSame(CMTimeConvertScale(CMTimeMake(1, 3), 1000), CMTime{333, 1000, kRounded, 0});
  expectSame(CMTimeConvertScale(kCMTimeIndefinite, 1000), kCMTimeIndefinite);
  // Indefinite sorts above numeric times, so the numeric operand is the minimum.
  EXPECT_EQ(CMTimeMinimum(CMTimeMake(1, 2), kCMTimeIndefinite), CMTimeMake(1, 2));
  EXPECT_EQ(CMTimeMaximum(CMTimeMake(1, 2), CMTimeMake(2, 3)), CMTimeMake(2, 3));
  // Ordering alone would pick zero, since invalid sorts last; an invalid operand instead makes the
  // whole result invalid.
  EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMinimum(kCMTimeInvalid, kCMTimeZero)));
  EXPECT_EQ(CMTimeAbsoluteValue(CMTimeMake(-3, 2)), CMTimeMake(3, 2));
  // Compared with ==, so the test leaves open which timescale the product uses.
  EXPECT_EQ(CMTimeMultiplyByFloat64(CMTimeMake(3, 2), 2.0), CMTimeMake(3, 1));
  // A negative factor turns an infinity into the opposite one.
  EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeMultiplyByFloat64(kCMTimePositiveInfinity, -1)));
}

}  // namespace
