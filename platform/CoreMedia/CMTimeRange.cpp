/*
 * Checks, builds and compares spans of media time on top of the CMTime operations. Building a
 * range does not validate it; the queries do so when asked, so a bad range turns into false or an
 * invalid time there.
 */
#include "platform/CoreMedia/CMTimeRange.h"

bool CMTIMERANGE_IS_VALID(CMTimeRange range) {
  return CMTIME_IS_VALID(range.start) && CMTIME_IS_VALID(range.duration) &&
         range.duration.epoch == 0 && !CMTIME_IS_NEGATIVE_INFINITY(range.duration) &&
         !(CMTIME_IS_NUMERIC(range.duration) && range.duration.value < 0);
}

bool CMTIMERANGE_IS_EMPTY(CMTimeRange range) {
  // An infinite or indefinite duration differs in kind from zero, so it does not count as empty.
  return CMTIMERANGE_IS_VALID(range) && CMTimeCompare(range.duration, kCMTimeZero) == 0;
}

bool CMTIMERANGE_IS_INDEFINITE(CMTimeRange range) {
  // An indefinite start or duration counts as well as an infinite one.
  return CMTIMERANGE_IS_VALID(range) &&
         (!CMTIME_IS_NUMERIC(range.start) || !CMTIME_IS_NUMERIC(range.duration));
}

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) {
  return CMTimeRange{start, duration};
}

CMTimeRange CMTimeRangeFromTimeToTime(CMTime start, CMTime end) {
  // An end before the start gives a negative duration, and so an invalid range.
  return CMTimeRange{start, CMTimeSubtract(end, start)};
}

CMTime CMTimeRangeGetEnd(CMTimeRange range) {
  if (CMTIMERANGE_IS_INVALID(range)) return kCMTimeInvalid;
  return CMTimeAdd(range.start, range.duration);
}

bool CMTimeRangeContainsTime(CMTimeRange range, CMTime time) {
  if (CMTIMERANGE_IS_INVALID(range) || !CMTIME_IS_VALID(time)) return false;
  // The end is excluded, so an empty range contains no time, not even its own start.
  return CMTimeCompare(range.start, time) <= 0 && CMTimeCompare(time, CMTimeRangeGetEnd(range)) < 0;
}

bool CMTimeRangeEqual(CMTimeRange a, CMTimeRange b) {
  return CMTimeCompare(a.start, b.start) == 0 && CMTimeCompare(a.duration, b.duration) == 0;
}

std::ostream& operator<<(std::ostream& out, CMTimeRange range) {
  return out << "[" << range.start << " + " << range.duration << "]";
}
