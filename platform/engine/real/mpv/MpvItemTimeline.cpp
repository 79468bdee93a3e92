/*
 * Puts the item's and mpv's times on one timeline in seconds, where a duration of 0 stands for a
 * live stream. The duration is settled first, in ready; abilities, end bound and seek targets
 * build on it. Once joins are known, mapping a position also remembers it and may move the offset,
 * const or not, so positions must come in playback order.
 */
#include "platform/engine/real/mpv/MpvItemTimeline.h"

#include <algorithm>
#include <vector>

namespace {

constexpr CMTimeScale kNanosPerSecond = 1000000000;

}  // namespace

void MpvItemTimeline::ready(AVPlayerItem& item,
                            const std::function<std::optional<double>()>& mpvDuration) {
  CMTime duration = item.asset()->duration();
  // An asset that says indefinite is taken at its word; mpv is asked only when the asset gives
  // neither that nor a number, and 0 or nothing from mpv makes the item live.
  if (!CMTIME_IS_NUMERIC(duration) && !CMTIME_IS_INDEFINITE(duration)) {
    auto known = mpvDuration();
    duration =
        known && *known > 0 ? CMTimeMakeWithSeconds(*known, kNanosPerSecond) : kCMTimeIndefinite;
  }
  const bool isLive = !CMTIME_IS_NUMERIC(duration);
  duration_ = isLive ? 0 : CMTimeGetSeconds(duration);
  item.duration = duration;
}

void MpvItemTimeline::reportAbilities(AVPlayerItem& item, bool plainLocalFile) {
  const bool isLive = live();
  if (!isLive) {
    item.loadedTimeRanges = std::vector<CMTimeRange>{MpvLoadedRanges::rangeOf(0, duration_)};
    item.seekableTimeRanges = std::vector<CMTimeRange>{MpvLoadedRanges::rangeOf(0, duration_)};
  }
  item.canPlayFastForward = true;
  item.canPlaySlowForward = true;
  item.canStepForward = !isLive;
  item.canStepBackward = !isLive;
  // mpv plays a local file backwards; from its network cache it does not.
  reversible_ = !isLive && plainLocalFile;
  item.canPlayReverse = reversible_;
  item.canPlayFastReverse = reversible_;
  item.canPlaySlowReverse = reversible_;
}

double MpvItemTimeline::endBound(const AVPlayerItem* item) const {
  if (item && CMTIME_IS_NUMERIC(item->forwardPlaybackEndTime())) {
    const double end = CMTimeGetSeconds(item->forwardPlaybackEndTime());
    // With 60 s of media, an end time of 90 gives 60 and one of -5 gives 0; a live stream has no
    // upper limit.
    return duration_ > 0 ? std::min(std::max(end, 0.0), duration_) : std::max(end, 0.0);
  }
  return duration_;
}

std::optional<double> MpvItemTimeline::endTime(const AVPlayerItem* item, bool backward) {
  // Playing backwards, mpv stops at its end time: the reverse playback end time then.
  const CMTime end = !item      ? kCMTimeInvalid
                     : backward ? item->reversePlaybackEndTime()
                                : item->forwardPlaybackEndTime();
  if (!CMTIME_IS_NUMERIC(end)) return std::nullopt;
  return std::max(CMTimeGetSeconds(end), 0.0);
}

double MpvItemTimeline::seekTarget(const AVPlayerItem* item, CMTime time, bool loaded,
                                   const MpvLoadedRanges& ranges) const {
  double target = std::max(CMTimeGetSeconds(time), 0.0);
  // Nothing lies past the end bound (the forward playback end time, or the media's end).
  if (loaded && endBound(item) > 0) target = std::min(target, endBound(item));
  // A live stream is sought within what can be reached: beyond it, at the live edge.
  if (item && loaded && duration_ <= 0) {
    target = ranges.liveTarget(target, item->seekableTimeRanges.get());
  }
  return target;
}

bool MpvItemTimeline::setJoins(std::vector<double> joins) {
  // An empty list does not count as the first: a later one with joins is still taken.
  if (joins.empty() || !joins_.empty()) return false;
  joins_ = std::move(joins);
  return true;
}

double MpvItemTimeline::joinedPosition(double raw, bool backward) const {
  if (joins_.empty()) return raw;
  constexpr double kJump = 0.5;
  // A step back of more than kJump marks a join. With joins at 10 and 20, raw 9.9 then 0.1 picks
  // 10 and gives 10.1; the next 9.9 then 0.1 starts from 19.9, picks 20 and gives 20.1.
  if (lastRawPosition_ && raw < *lastRawPosition_ - kJump && !backward) {
    const double at = *lastRawPosition_ + timelineOffset_;
    auto next =
        std::find_if(joins_.begin(), joins_.end(), [&](double join) { return join > at - kJump; });
    if (next != joins_.end()) timelineOffset_ = *next;
  }
  lastRawPosition_ = raw;
  return raw + timelineOffset_;
}

std::optional<double> MpvItemTimeline::positionAtEnd(std::optional<double> raw, double end,
                                                     double slack, bool backward) const {
  if (!raw) return raw;
  std::optional<double> position = joinedPosition(*raw, backward);
  // With joins at 10 and 20, an end of 30 and a slack of 1, raw 9.5 counts as 29.5, so the
  // position is 30 even if the offset never moved.
  if (!joins_.empty() && *raw + joins_.back() >= end - slack) position = end;
  return position;
}
