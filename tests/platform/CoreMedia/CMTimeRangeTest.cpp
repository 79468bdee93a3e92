/*
 * Pins how a time range derives its end from start and duration, and which times count as inside
 * it. Invalid, empty and open-ended ranges are covered along with ordinary ones.
 */
#include <gtest/gtest.h>

#include "platform/CoreMedia/CMTimeRange.h"

namespace {

TEST(CMTimeRangeTest, EndAndFromTimeToTime) {
  // The two parts use different timescales: 2/1 plus 3000/1000 is 5 seconds.
  const CMTimeRange range = CMTimeRangeMake(CMTimeMake(2, 1), CMTimeMake(3000, 1000));
  EXPECT_EQ(CMTimeRangeGetEnd(range), CMTimeMake(5, 1));
  EXPECT_EQ(CMTimeRangeFromTimeToTime(CMTimeMake(2, 1), CMTimeMake(5, 1)), range);
  EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeRangeGetEnd(kCMTimeRangeInvalid)));
  EXPECT_EQ(CMTimeRangeGetEnd(kCMTimeRangeZero), kCMTimeZero);
  EXPECT_TRUE(CMTIMERANGE_IS_EMPTY(kCMTimeRangeZero));
  // A range that runs backwards is not valid.
  EXPECT_TRUE(
      CMTIMERANGE_IS_INVALID(CMTimeRangeFromTimeToTime(CMTimeMake(5, 1), CMTimeMake(2, 1))));
}

TEST(CMTimeRangeTest, ContainsTimeIsHalfOpen) {
  // Starts at 10 s and lasts 20 s, so it ends at 30 s: 10 and 29.999 are inside, 9.999 and 30 are
  // not.
  const CMTimeRange range = CMTimeRangeMake(CMTimeMake(10, 1), CMTimeMake(20, 1));
  struct Case {
    CMTime time;
    bool contained;
  };
  const Case cases[] = {
      {CMTimeMake(9999, 1000), false},  {CMTimeMake(10, 1), true}, {CMTimeMake(29999, 1000), true},
      {CMTimeMake(30, 1), false},       {kCMTimeInvalid, false},   {kCMTimeIndefinite, false},
      {kCMTimePositiveInfinity, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CMTimeRangeContainsTime(range, c.time), c.contained) << c.time;
  // An empty range does not contain even its own start.
  EXPECT_FALSE(CMTimeRangeContainsTime(kCMTimeRangeZero, kCMTimeZero));
  EXPECT_FALSE(CMTimeRangeContainsTime(kCMTimeRangeInvalid, kCMTimeZero));
  // An open-ended range (live) contains every later time.
  EXPECT_TRUE(CMTimeRangeContainsTime(CMTimeRangeMake(kCMTimeZero, kCMTimePositiveInfinity),
                                      CMTimeMake(1000000, 1)));
}

}  // namespace
