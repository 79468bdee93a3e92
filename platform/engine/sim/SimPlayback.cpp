/*
 * Plays simulated media without decoding: the position is worked out from an anchor (a position
 * and the clock time it held) and the rate, and one timer at a time on the main queue wakes
 * playback at its next event. Attaching a player starts the load, whose result fills in the item's
 * properties. From then on, changes to rate, stall or failure state first call reanchor() and then
 * scheduleNext(). When the timer fires, runEventsUpTo() delivers log entries, metadata, text,
 * failures and the end to the item. Seeks move the anchor at once but hold playback until their
 * delay has passed.
 */
#include "platform/engine/sim/SimPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/AVFoundation/AVMutableCompositionTrack.h"
#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/VariantChoice.h"
#include "platform/engine/sim/SimulatedEngine.h"

namespace {

using Nanos = std::int64_t;
// Stands for "no limit": media without an end, no later join, and a tolerance that accepts any
// distance. Test for it before treating a bound as a real time, as nextEventAfter() does.
constexpr Nanos kNoEnd = std::numeric_limits<Nanos>::max();
constexpr CMTimeScale kNanosPerSecond = 1000000000;

Nanos toNanos(double seconds) {
  return static_cast<Nanos>(std::llround(seconds * 1e9));
}

// Callers that pass optional times, such as end times and tolerances, check CMTIME_IS_NUMERIC
// first, because an invalid or indefinite time has no meaningful nanosecond value.
Nanos toNanos(CMTime time) {
  return static_cast<Nanos>(CMTimeConvertScale(time, kNanosPerSecond).value);
}

CMTime fromNanos(Nanos nanos) {
  return CMTimeMake(nanos, kNanosPerSecond);
}

CMTimeRange rangeOf(double start, double end) {
  return CMTimeRangeFromTimeToTime(CMTimeMakeWithSeconds(start, kNanosPerSecond),
                                   CMTimeMakeWithSeconds(end, kNanosPerSecond));
}

// Looks at the asset's own tracks as well as the media description, since a composition can have
// video tracks that the description does not list.
bool hasVideo(const SimMedia& media, const AVAsset& asset) {
  if (!asset.tracksWithMediaType(AVMediaTypeVideo).empty()) return true;
  return std::any_of(media.tracks().begin(), media.tracks().end(),
                     [](const SimTrack& t) { return t.mediaType == AVMediaTypeVideo; });
}

// Answers null for a missing track or one without engine data, which is how appendCues() tells a
// composition track from a simulated one. The cast is unchecked, so engine data must point at a
// SimTrack.
const SimTrack* simTrackOf(const std::shared_ptr<AVAssetTrack>& track) {
  return track ? static_cast<const SimTrack*>(track->engineData().get()) : nullptr;
}

// The bit rate of a variant's track (0 for any other track).
double variantRate(const AVAssetTrack& track) {
  const auto* simTrack = static_cast<const SimTrack*>(track.engineData().get());
  return simTrack ? simTrack->dataRate : 0;
}

// The cues a legible track shows, on the item's timeline.
void appendCues(const std::shared_ptr<AVAssetTrack>& track, std::vector<SimCue>& cues) {
  if (const SimTrack* simTrack = simTrackOf(track)) {
    cues.insert(cues.end(), simTrack->cues.begin(), simTrack->cues.end());
    return;
  }
  // A composition track has no cues of its own. They are gathered from the source track of each
  // segment, cut to the part of the source used and moved to where the segment sits. With source
  // 10 to 20 s placed at 0, the shift is -10, so a cue from 8 to 12 s is cut to 10 to 12 and shown
  // from 0 to 2.
  auto compositionTrack = std::dynamic_pointer_cast<AVMutableCompositionTrack>(track);
  if (!compositionTrack) return;
  for (const auto& segment : compositionTrack->segments()) {
    const SimTrack* source = simTrackOf(segment.sourceTrack);
    if (!source) continue;
    const double sourceStart = CMTimeGetSeconds(segment.source.start);
    const double sourceEnd = CMTimeGetSeconds(CMTimeRangeGetEnd(segment.source));
    const double shift = CMTimeGetSeconds(segment.target.start) - sourceStart;
    for (const auto& cue : source->cues) {
      const double start = std::max(cue.start, sourceStart);
      const double end = std::min(cue.end, sourceEnd);
      // A cue wholly outside the segment ends up with start at or after end and is dropped.
      if (start < end) cues.push_back(SimCue{start + shift, end + shift, cue.text});
    }
  }
}

}  // namespace

SimPlayback::SimPlayback(std::weak_ptr<SimulatedEngine> engine, std::weak_ptr<AVPlayerItem> item,
                         SimMedia media)
    : engine_(std::move(engine)), item_(std::move(item)), media_(std::move(media)) {
  anchorTime_ = RunLoop::current().now();
}

// A seek still waiting is answered with false, so its caller is not left without a reply. The
// completion moves into the queued block, which therefore does not touch this object after it is
// gone.
SimPlayback::~SimPlayback() {
  if (pendingSeek_) {
    DispatchQueue::main().async(
        [completion = std::move(pendingSeek_->completion)] { completion(false); });
  }
}

// Connects playback to a player, or disconnects it when null. Disconnecting keeps the position
// where it was, while a new player starts from zero with the end, failure and text state cleared.
// The rate drops to 0 in both cases, so playback waits for a new setEffectiveRate().
void SimPlayback::attach(const std::shared_ptr<AVPlayer>& player) {
  reanchor();
  ++timerGeneration_;
  rate_ = 0.0F;
  if (!player) {
    player_.reset();
    return;
  }
  player_ = player;
  anchorPosition_ = 0;
  // Events are due when later than this mark, so -1 lets entries at time 0 run.
  eventsDoneUpTo_ = -1;
  ended_ = false;
  failed_ = false;
  shownText_.clear();
  auto item = item_.lock();
  if (!item) return;
  // The load is requested once in this object's life. A player attached while it is still running
  // is served by assetDidLoad(), which uses whichever player is attached by then.
  if (!loadStarted_) {
    loadStarted_ = true;
    std::weak_ptr<bool> alive = alive_;
    item->asset()->loadValuesAsynchronously([this, alive](NSErrorPtr error) {
      if (alive.lock()) assetDidLoad(std::move(error));
    });
    return;
  }
  if (loaded_ && media_.autoReadyForDisplay() && hasVideo(media_, *item->asset())) {
    std::weak_ptr<AVPlayer> weakPlayer = player;
    std::weak_ptr<AVPlayerItem> weakItem = item_;
    DispatchQueue::main().async([weakPlayer, weakItem] {
      auto p = weakPlayer.lock();
      auto i = weakItem.lock();
      // The player may have moved to another item before this block runs, so the match is checked
      // again.
      if (p && i && p->currentItem.get() == i) p->readyForDisplay = true;
    });
  }
}

// Fills in the item from the loaded asset. On an error loaded_ stays false, which keeps
// advancing() false. On success the item's duration, tracks and ranges are set before the ready
// status is reported, so code reacting to that status finds them in place.
void SimPlayback::assetDidLoad(NSErrorPtr error) {
  auto item = item_.lock();
  if (!item) return;
  if (error) {
    item->reportStatus(AVPlayerItemStatusFailed, std::move(error));
    return;
  }
  const auto& asset = *item->asset();
  // For assets other than URL assets, such as compositions, the length comes from the asset itself
  // and replaces the one in the media description; endBound() and the ranges below then use it.
  if (!std::dynamic_pointer_cast<AVURLAsset>(item->asset())) {
    media_.duration(CMTimeGetSeconds(asset.duration()));
  }
  loaded_ = true;
  const bool live = !media_.duration().has_value();
  item->duration =
      live ? kCMTimeIndefinite : CMTimeMakeWithSeconds(*media_.duration(), kNanosPerSecond);
  auto video = asset.tracksWithMediaType(AVMediaTypeVideo);
  variant_ = variantForPeakBitRate(video, item->preferredPeakBitRate(), variantRate);
  item->presentationSize = variant_        ? variant_->naturalSize()
                           : video.empty() ? CGSizeZero
                                           : video.front()->naturalSize();
  item->reportTracks(asset.tracks());
  item->resetMediaSelection();

  std::vector<CMTimeRange> loaded;
  std::vector<CMTimeRange> seekable;
  for (const auto& [start, end] : media_.loadedRanges()) loaded.push_back(rangeOf(start, end));
  for (const auto& [start, end] : media_.seekableRanges()) seekable.push_back(rangeOf(start, end));
  if (!live && media_.loadedRanges().empty()) loaded.push_back(rangeOf(0, *media_.duration()));
  if (!live && media_.seekableRanges().empty()) seekable.push_back(rangeOf(0, *media_.duration()));
  if (const auto& window = media_.liveWindow()) {
    // liveEdge() counts segments from this moment, so it must be set before scheduleGrowth(). The
    // window also replaces ranges collected above. With a window of 0 to 30 s and 4 s segments,
    // playback starts at 18 s; a window shorter than three segments starts at its beginning.
    loadedAt_ = RunLoop::current().now();
    loaded = seekable = {rangeOf(window->start, window->end)};
    // Playback starts three segments before the live edge, as players of live streams do.
    anchorPosition_ = toNanos(std::max(window->start, window->end - 3 * window->segment));
    scheduleGrowth();
  }
  item->loadedTimeRanges = loaded;
  item->seekableTimeRanges = seekable;
  item->canPlayFastForward = true;
  item->canPlaySlowForward = true;
  item->canStepForward = !live;
  item->canStepBackward = !live;
  const bool reverse = !live && media_.canPlayReverse();
  item->canPlayReverse = reverse;
  item->canPlayFastReverse = reverse;
  item->canPlaySlowReverse = reverse;

  item->reportStatus(AVPlayerItemStatusReadyToPlay);
  item->reportBuffering(false, true);
  if (auto player = player_.lock();
      player && media_.autoReadyForDisplay() && hasVideo(media_, asset)) {
    player->readyForDisplay = true;
  }
  reanchor();
  scheduleNext();
}

// The one test of whether the clock moves the position. Since position() depends on it, call
// reanchor() before changing one of these conditions, or time already spent is counted under the
// new state.
bool SimPlayback::advancing() const {
  return loaded_ && rate_ != 0.0F && !stalled_ && !failed_ && !pendingSeek_ && !player_.expired();
}

// Adds elapsed time multiplied by the rate to the anchor, then limits the result. From an anchor
// of 2 s at rate 2, 1.5 s of clock gives 5 s, or 4 s if the end bound is 4. From an anchor of 6 s,
// already past that bound, it stays at 6 instead of jumping back.
SimPlayback::Nanos SimPlayback::position() const {
  if (!advancing()) return anchorPosition_;
  const auto elapsed = RunLoop::current().now() - anchorTime_;
  // No time elapsed is no move, even at an infinite rate.
  const double moved = elapsed.count() == 0 ? 0.0 : static_cast<double>(elapsed.count()) * rate_;
  const double anchor = static_cast<double>(anchorPosition_);
  double raw = anchor + moved;
  // Time stops at the end time (start time in reverse), or where it was when already past it.
  if (rate_ > 0) raw = std::min(raw, std::max(anchor, static_cast<double>(endBound())));
  if (rate_ < 0) raw = std::max(raw, std::min(anchor, static_cast<double>(startBound())));
  // Live media at a huge rate: the position stays within what a position can hold.
  constexpr double kLatestPosition = 9e18;
  return static_cast<Nanos>(std::llround(std::clamp(raw, 0.0, kLatestPosition)));
}

// Fixes the present position as the new starting point. The position must be read before the
// anchor time is replaced, because it is computed from the old one.
void SimPlayback::reanchor() {
  anchorPosition_ = position();
  anchorTime_ = RunLoop::current().now();
}

// The furthest point forward playback reaches: the smaller of the media's end and the item's
// forward end time, with negative end times raised to 0. For a growing playlist the media's end is
// the current live edge, so this value changes as segments arrive.
SimPlayback::Nanos SimPlayback::endBound() const {
  auto item = item_.lock();
  // An end time beyond the media ends at the media's end, as on the real engine.
  const Nanos mediaEnd = media_.duration()     ? toNanos(*media_.duration())
                         : media_.liveWindow() ? toNanos(liveEdge())
                                               : kNoEnd;
  if (item && CMTIME_IS_NUMERIC(item->forwardPlaybackEndTime())) {
    return std::min(mediaEnd, std::max<Nanos>(0, toNanos(item->forwardPlaybackEndTime())));
  }
  return mediaEnd;
}

SimPlayback::Nanos SimPlayback::startBound() const {
  auto item = item_.lock();
  if (item && CMTIME_IS_NUMERIC(item->reversePlaybackEndTime())) {
    return std::max<Nanos>(0, toNanos(item->reversePlaybackEndTime()));
  }
  return 0;
}

CMTime SimPlayback::currentTime() const {
  return fromNanos(position());
}

// Adds the position to the date of position zero: with 12:00:00 at zero, a position of 90 s gives
// 12:01:30. Media without a date answers nothing.
std::optional<std::chrono::system_clock::time_point> SimPlayback::currentDate() const {
  if (!media_.currentDate()) return std::nullopt;
  return *media_.currentDate() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                     std::chrono::nanoseconds(position()));
}

void SimPlayback::setEffectiveRate(float rate) {
  // Time up to now is counted at the old rate before the new one takes over.
  reanchor();
  rate_ = rate;
  scheduleNext();
}

void SimPlayback::setVolume(float volume, bool muted) {
  volume_ = volume;
  muted_ = muted;
}

// Applies changed item settings to running playback. Before the load there is nothing to update,
// as assetDidLoad() reads the peak bit rate itself. Text is checked again because the selected
// subtitles may differ, and the timer is set anew because cues or end times may have moved.
void SimPlayback::itemSettingsChanged() {
  if (!loaded_) return;
  if (auto item = item_.lock(); item && variant_) {
    // A new peak bit rate switches variant at once: its size shows, the log says its rate.
    auto chosen = variantForPeakBitRate(item->asset()->tracksWithMediaType(AVMediaTypeVideo),
                                        item->preferredPeakBitRate(), variantRate);
    if (chosen && chosen != variant_) {
      variant_ = chosen;
      item->presentationSize = chosen->naturalSize();
      AVPlayerItemAccessLogEvent event;
      event.indicatedBitrate = variantRate(*chosen);
      event.observedBitrate = variantRate(*chosen);
      item->reportAccessLogEvent(event);
    }
  }
  reanchor();
  deliverTextIfChanged(anchorPosition_);
  scheduleNext();
}

void SimPlayback::setStalled(bool stalled) {
  reanchor();
  stalled_ = stalled;
  scheduleNext();
}

// Freezes the position where it is. A later seek or a newly attached player clears the failure.
void SimPlayback::stopAfterFailure() {
  reanchor();
  failed_ = true;
  scheduleNext();
}

// Replaces an earlier waiting seek, limits the target to what can be reached, and moves it to a
// keyframe if the tolerances allow. The position changes at once, so currentTime() gives the
// landing point during the delay, but playback and the completion wait for the queued block.
void SimPlayback::seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                             std::function<void(bool)> completion) {
  cancelPendingSeeks();
  auto item = item_.lock();
  Nanos target = toNanos(time);
  if (const auto& window = media_.liveWindow(); window && loaded_) {
    // A growing playlist: within its window, the newest segment's end at most.
    target = std::clamp(target, toNanos(window->start), toNanos(liveEdge()));
  } else if (!media_.seekableRanges().empty() && !media_.duration()) {
    // Live media: only the seekable window can be reached.
    const auto& window = media_.seekableRanges().front();
    target = std::clamp(target, toNanos(window.first), toNanos(window.second));
  } else {
    target = std::max<Nanos>(target, 0);
    // Nothing lies past the end bound: the forward playback end time, or the media's end.
    if (loaded_ && media_.duration()) target = std::min(target, endBound());
  }
  Nanos landed = target;
  if (media_.keyframeInterval() > 0) {
    const Nanos step = toNanos(media_.keyframeInterval());
    // Keyframes are counted from the start of the encoding the target lies in.
    Nanos origin = 0;
    Nanos nextJoin = kNoEnd;
    for (double join : media_.discontinuities()) {
      const Nanos at = toNanos(join);
      if (at <= target) {
        origin = std::max(origin, at);
      } else {
        nextJoin = std::min(nextJoin, at);
      }
    }
    // With keyframes 2 s apart and a join at 5 s, a target of 8.5 s has keyframes at 7 and 9. A
    // target of 4.5 s has 4 and 5, because the join comes before 6.
    const Nanos before = origin + ((target - origin) / step) * step;
    // The next keyframe: one step on, or the next encoding's first.
    const Nanos after = before == target ? target : std::min(before + step, nextJoin);
    const Nanos maxBefore = CMTIME_IS_NUMERIC(toleranceBefore) ? toNanos(toleranceBefore) : kNoEnd;
    const Nanos maxAfter = CMTIME_IS_NUMERIC(toleranceAfter) ? toNanos(toleranceAfter) : kNoEnd;
    // The earlier keyframe wins when both are within tolerance. If neither is, as with zero
    // tolerances between keyframes, the seek lands exactly on the target.
    if (target - before <= maxBefore) {
      landed = before;
    } else if (after - target <= maxAfter) {
      landed = after;
    }
    // Moving forward to a keyframe can pass the end bound, so the limit is applied again.
    if (loaded_ && media_.duration()) landed = std::min(landed, endBound());
  }
  if (auto engine = engine_.lock()) {
    engine->recordSeek(SimulatedEngine::SeekRecord{item.get(), time, toleranceBefore,
                                                   toleranceAfter, fromNanos(landed)});
  }
  // The flag is set only for media with a live window, so testing it first also protects
  // liveEdge(), which needs one. A seek landing on the edge itself leaves playback waiting for the
  // next segment.
  if (waitingAtLiveEdge_ && landed < toNanos(liveEdge())) {
    // Back within the window: there is data to play again.
    waitingAtLiveEdge_ = false;
    stalled_ = false;
    if (item) item->reportBuffering(false, true);
  }
  anchorPosition_ = landed;
  anchorTime_ = RunLoop::current().now();
  // One nanosecond before the landing point, so an event exactly there still runs.
  eventsDoneUpTo_ = landed - 1;
  ended_ = false;
  failed_ = false;
  ++timerGeneration_;
  const std::uint64_t id = nextSeekId_++;
  pendingSeek_ = PendingSeek{id, std::move(completion)};
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().asyncAfter(media_.seekDelay(), [this, alive, id] {
    // The alive check must come first, since the rest reads members. The id makes the block of a
    // cancelled or replaced seek do nothing.
    if (!alive.lock() || !pendingSeek_ || pendingSeek_->id != id) return;
    auto done = std::move(pendingSeek_->completion);
    pendingSeek_.reset();
    anchorTime_ = RunLoop::current().now();
    deliverTextIfChanged(anchorPosition_);
    scheduleNext();
    // Called last, after pendingSeek_ is cleared, so a completion that seeks again starts from a
    // finished state and does not cancel this seek.
    done(true);
  });
}

// Answers the waiting seek with false through the queue, not within this call. The position stays
// at the landing point already set, and playback resumes from there.
void SimPlayback::cancelPendingSeeks() {
  if (!pendingSeek_) return;
  auto done = std::move(pendingSeek_->completion);
  pendingSeek_.reset();
  anchorTime_ = RunLoop::current().now();
  DispatchQueue::main().async([done = std::move(done)] { done(false); });
  scheduleNext();
}

// Gives the full cue list of the text tracks in use; callers compare the times themselves. If the
// asset has a legible selection group, the selected option alone decides, and no selection means
// no cues. Without a group, enabled legible tracks are used.
std::vector<SimCue> SimPlayback::activeCues() const {
  std::vector<SimCue> cues;
  auto item = item_.lock();
  if (!item) return cues;
  const auto& asset = item->asset();
  if (auto group = asset->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible)) {
    auto option = item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
    if (option) appendCues(asset->trackWithTrackID(option->trackID()), cues);
    return cues;
  }
  for (const auto& track : item->tracks.get()) {
    if (track->isEnabled() && track->assetTrack() &&
        track->assetTrack()->hasMediaCharacteristic(AVMediaCharacteristicLegible)) {
      appendCues(track->assetTrack(), cues);
    }
  }
  return cues;
}

// Finds the earliest event later than `after` and no later than the end bound. Both ends of a cue
// count, since text must also be removed.
std::optional<SimPlayback::Nanos> SimPlayback::nextEventAfter(Nanos after) const {
  const Nanos end = endBound();
  std::optional<Nanos> next;
  auto consider = [&](Nanos t) {
    if (t > after && t <= end && (!next || t < *next)) next = t;
  };
  for (const auto& cue : activeCues()) {
    consider(toNanos(cue.start));
    consider(toNanos(cue.end));
  }
  for (const auto& entry : media_.timedMetadata()) consider(toNanos(entry.time));
  for (const auto& entry : media_.accessLog()) consider(toNanos(entry.time));
  if (media_.playFailureTime()) consider(toNanos(*media_.playFailureTime()));
  // An end not yet reported is offered when nothing else is left, even if it is not later than
  // `after`. Endless media offers none, so the result can be empty and no timer is set.
  if (!ended_ && end != kNoEnd && (!next || end < *next)) next = end;
  return next;
}

// Raising the generation makes an earlier timer do nothing when it fires, so this can be called
// after any change. Forward playback aims for the next event, while reverse playback aims straight
// for the start bound and runs no events.
void SimPlayback::scheduleNext() {
  const std::uint64_t generation = ++timerGeneration_;
  if (!advancing()) return;
  const Nanos now = position();
  std::optional<Nanos> target;
  if (rate_ > 0) {
    // Starting one nanosecond before the position includes events exactly at it, while the done
    // mark keeps those already run from repeating.
    target = nextEventAfter(std::max(eventsDoneUpTo_, now - 1));
  } else if (now > startBound()) {
    target = startBound();
  }
  if (!target) return;
  // Distance divided by speed: 3 s of media at rate 2 waits 1.5 s. Rounding up below keeps the
  // timer from firing before the event is reached.
  double wait = static_cast<double>(std::llabs(*target - now)) / std::fabs(rate_);
  // Playing to an end takes at least a millisecond of the clock, however short the stretch
  // or fast the rate: a player that seeks back to the start at every end would otherwise
  // loop without the clock ever moving.
  constexpr double kShortestPlayToEnd = 1e6;
  const bool toEnd = rate_ > 0 ? *target >= endBound() : *target <= startBound();
  if (toEnd) wait = std::max(wait, kShortestPlayToEnd);
  std::weak_ptr<bool> alive = alive_;
  const Nanos at = *target;
  DispatchQueue::main().asyncAfter(Duration(static_cast<Duration::rep>(std::ceil(wait))),
                                   [this, alive, generation, at] {
                                     if (!alive.lock() || generation != timerGeneration_) return;
                                     // The anchor is set to the event's exact time, so rounding of
                                     // the wait does not build up.
                                     anchorPosition_ = at;
                                     anchorTime_ = RunLoop::current().now();
                                     if (rate_ > 0) runEventsUpTo(at);
                                     scheduleNext();
                                   });
}

// Runs what lies after the last mark and up to `position`, inclusive. The mark moves before
// anything is delivered, so a call that comes back in here does not deliver the same entries
// twice.
void SimPlayback::runEventsUpTo(Nanos position) {
  auto item = item_.lock();
  if (!item) return;
  const Nanos after = eventsDoneUpTo_;
  eventsDoneUpTo_ = position;
  auto due = [&](double time) {
    const Nanos t = toNanos(time);
    return t > after && t <= position;
  };
  for (const auto& entry : media_.accessLog()) {
    if (due(entry.time)) item->reportAccessLogEvent(entry.event);
  }
  for (const auto& entry : media_.timedMetadata()) {
    if (due(entry.time)) deliverMetadata(entry);
  }
  deliverTextIfChanged(position);
  if (media_.playFailureTime() && due(*media_.playFailureTime()) && media_.playFailure()) {
    const auto& failure = *media_.playFailure();
    failed_ = true;
    item->reportFailedToPlayToEndTime(
        NSError::make(failure.domain, failure.code, failure.description, failure.reason));
    // A failure at the same time as the end replaces it: the end is not reported.
    return;
  }
  if (!ended_ && position >= endBound()) {
    // A forward end time set on the item makes this a real end, even if the playlist is still
    // growing.
    if (media_.liveWindow() && !liveComplete() &&
        !CMTIME_IS_NUMERIC(item->forwardPlaybackEndTime())) {
      // The newest segment has played: wait for the next.
      waitingAtLiveEdge_ = true;
      stalled_ = true;
      item->reportBuffering(true, false);
      return;
    }
    // Set before the report, so that a seek made in response, which clears it, is not overwritten.
    ended_ = true;
    item->reportPlayedToEndTime();
  }
}

// The window's end plus the whole segments elapsed since the load. With an end of 30 s and 4 s
// segments, 9 s later two have arrived and the edge is 38, or 36 if `endsAt` is 36. An `endsAt`
// before the initial end counts as that end.
double SimPlayback::liveEdge() const {
  const auto& window = *media_.liveWindow();
  const auto elapsed = std::chrono::duration<double>(RunLoop::current().now() - loadedAt_);
  const double segments = window.segment > 0 ? std::floor(elapsed.count() / window.segment) : 0;
  const double edge = window.end + segments * window.segment;
  return window.endsAt ? std::min(edge, std::max(*window.endsAt, window.end)) : edge;
}

bool SimPlayback::liveComplete() const {
  const auto& window = *media_.liveWindow();
  return window.endsAt && liveEdge() >= std::max(*window.endsAt, window.end);
}

void SimPlayback::scheduleGrowth() {
  const auto& window = *media_.liveWindow();
  if (window.segment <= 0 || liveComplete()) return;
  // The next segment comes at the next multiple of its length since the load.
  const auto elapsed = RunLoop::current().now() - loadedAt_;
  const Duration step = secondsToDuration(window.segment);
  // 9 s after the load with 4 s segments, the wait is 3 s. Exactly on a multiple it is a full
  // segment rather than zero, so the same instant is not scheduled again.
  const Duration wait = step - (elapsed % step);
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().asyncAfter(wait, [this, alive] {
    if (!alive.lock()) return;
    liveWindowGrew();
    scheduleGrowth();
  });
}

// Publishes the longer window, whose start stays fixed, and wakes playback that was waiting at its
// edge.
void SimPlayback::liveWindowGrew() {
  auto item = item_.lock();
  if (!item) return;
  const auto& window = *media_.liveWindow();
  const std::vector<CMTimeRange> ranges{rangeOf(window.start, liveEdge())};
  item->loadedTimeRanges = ranges;
  item->seekableTimeRanges = ranges;
  if (waitingAtLiveEdge_) {
    // The new segment plays on from where playback waited.
    waitingAtLiveEdge_ = false;
    // Must come before stalled_ is cleared: while stalled the position is frozen, so this discards
    // the time spent waiting, which would otherwise count as played.
    reanchor();
    stalled_ = false;
    item->reportBuffering(false, true);
  }
  reanchor();
  scheduleNext();
}

// Sends the texts showing at `position` to the legible outputs when the list differs from the last
// one sent. A cue from 1 to 3 s shows at 1 and is gone at 3, where an empty list clears it. Two
// touching cues with the same text cause no second delivery.
void SimPlayback::deliverTextIfChanged(Nanos position) {
  auto item = item_.lock();
  if (!item || !loaded_) return;
  std::vector<std::string> texts;
  for (const auto& cue : activeCues()) {
    if (toNanos(cue.start) <= position && position < toNanos(cue.end)) texts.push_back(cue.text);
  }
  if (texts == shownText_) return;
  shownText_ = texts;
  std::vector<std::shared_ptr<NSAttributedString>> strings;
  strings.reserve(texts.size());
  for (const auto& text : texts) strings.push_back(NSAttributedString::make(text));
  for (const auto& output : item->outputs()) {
    if (auto legible = std::dynamic_pointer_cast<AVPlayerItemLegibleOutput>(output)) {
      legible->deliver(strings, fromNanos(position));
    }
  }
}

void SimPlayback::deliverMetadata(const SimTimedMetadata& entry) {
  auto item = item_.lock();
  if (!item) return;
  auto group = AVTimedMetadataGroup::make(
      entry.items, CMTimeRangeMake(CMTimeMakeWithSeconds(entry.time, kNanosPerSecond),
                                   CMTimeMakeWithSeconds(entry.duration, kNanosPerSecond)));
  for (const auto& output : item->outputs()) {
    if (auto metadata = std::dynamic_pointer_cast<AVPlayerItemMetadataOutput>(output)) {
      metadata->deliver({group}, nullptr);
    }
  }
}
