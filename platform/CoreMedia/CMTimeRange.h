#pragma once

#include <ostream>

#include "platform/CoreMedia/CMTime.h"

// A span of media time: [start, start + duration).
struct CMTimeRange {
  CMTime start = kCMTimeInvalid;
  CMTime duration = kCMTimeInvalid;
};

inline constexpr CMTimeRange kCMTimeRangeZero{kCMTimeZero, kCMTimeZero};
inline constexpr CMTimeRange kCMTimeRangeInvalid{kCMTimeInvalid, kCMTimeInvalid};

// Valid when both times are valid and the duration is not negative (nor -infinity) and
// has no epoch.
bool CMTIMERANGE_IS_VALID(CMTimeRange range);
inline bool CMTIMERANGE_IS_INVALID(CMTimeRange range) {
  return !CMTIMERANGE_IS_VALID(range);
}
// Valid with a duration of zero.
bool CMTIMERANGE_IS_EMPTY(CMTimeRange range);
// Valid with an infinite start or duration.
bool CMTIMERANGE_IS_INDEFINITE(CMTimeRange range);

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration);
// The range from `start` up to `end` (the duration is end - start).
CMTimeRange CMTimeRangeFromTimeToTime(CMTime start, CMTime end);
// start + duration; invalid for an invalid range.
CMTime CMTimeRangeGetEnd(CMTimeRange range);
// start <= time < end; false for an invalid range or time.
bool CMTimeRangeContainsTime(CMTimeRange range, CMTime time);
bool CMTimeRangeEqual(CMTimeRange a, CMTimeRange b);

inline bool operator==(CMTimeRange a, CMTimeRange b) {
  return CMTimeRangeEqual(a, b);
}

std::ostream& operator<<(std::ostream& out, CMTimeRange range);
