/*
 * Reduces the requested rate, the current item's state and the waiting policy to one effective
 * rate, which drives the item's playback and paces the time observers. Rate changes, item swaps
 * and reports from the item all end in updateTimeControlStatus, which compares the result with
 * lastEffectiveRate_. Periodic observers are chains of one-shot main-queue jobs: each firing
 * schedules the next, and raising an observer's generation turns whatever was scheduled before
 * into a no-op. Attaching an item uses shared_from_this, so the player must already be owned by a
 * shared_ptr.
 */
#include "platform/AVFoundation/AVPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/AVFoundation/MediaEngine.h"

std::shared_ptr<AVPlayer> AVPlayer::player() {
  return std::make_shared<AVPlayer>();
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(
    const std::shared_ptr<AVPlayerItem>& item) {
  auto player = AVPlayer::player();
  player->replaceCurrentItemWithPlayerItem(item);
  return player;
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithURL(const NSURL& url) {
  return playerWithPlayerItem(AVPlayerItem::playerItemWithURL(url));
}

// The item can outlive its player, so it is detached, which stops its playback. Raising the
// generations silences blocks already handed to another queue, since those check the generation
// and not the player.
AVPlayer::~AVPlayer() {
  for (auto& observer : timeObservers_) ++observer->generation_;
  if (auto item = currentItem.get()) item->attachToPlayer(nullptr);
}

void AVPlayer::play() {
  applyRate(1.0F, false);
}

void AVPlayer::pause() {
  applyRate(0.0F, false);
}

void AVPlayer::setRate(float newRate) {
  applyRate(newRate, false);
}

void AVPlayer::playImmediatelyAtRate(float newRate) {
  applyRate(newRate, true);
}

void AVPlayer::applyRate(float newRate, bool immediately) {
  assertMainQueue();
  // NaN is dropped before anything changes, so the previous rate and the immediate flag stay in
  // force.
  if (std::isnan(newRate)) return;
  // Each rate call rewrites this flag, so a later play() or setRate() brings back waiting on an
  // empty buffer. It must be set before the status is worked out below.
  playImmediately_ = immediately && newRate != 0.0F;
  rate = newRate;
  updateTimeControlStatus();
}

void AVPlayer::setVolume(float newVolume) {
  assertMainQueue();
  if (std::isnan(newVolume)) return;
  volume = std::clamp(newVolume, 0.0F, 1.0F);
  if (auto item = currentItem.get(); item && item->playback()) {
    item->playback()->setVolume(volume.get(), muted.get());
  }
}

void AVPlayer::setMuted(bool newMuted) {
  assertMainQueue();
  muted = newMuted;
  if (auto item = currentItem.get(); item && item->playback()) {
    item->playback()->setVolume(volume.get(), muted.get());
  }
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item) {
  assertMainQueue();
  auto old = currentItem.get();
  if (old == item) return;
  // An item plays in one player at a time: take it from the one that has it.
  if (item) {
    // The other player goes through its own full replacement, so its currentItem becomes null and
    // its status is recomputed, instead of it keeping an item attached elsewhere.
    if (auto other = item->player(); other && other.get() != this) {
      other->replaceCurrentItemWithPlayerItem(nullptr);
    }
  }
  if (old) old->attachToPlayer(nullptr);
  if (readyForDisplay.get()) readyForDisplay = false;
  if (item) {
    item->attachToPlayer(shared_from_this());
    item->playback()->setVolume(volume.get(), muted.get());
  }
  currentItem = item;
  // When one playing item is swapped for another that can play at once, the effective rate stays 1
  // and rateChanged is false; without this flag the new playback would not be told to run.
  itemNeedsRate_ = true;  // the new item must be told its rate
  updateTimeControlStatus();
}

CMTime AVPlayer::currentTime() const {
  auto item = currentItem.get();
  return item ? item->currentTime() : kCMTimeZero;
}

void AVPlayer::seekToTime(CMTime time, AVPlayerItem::SeekCompletion completion) {
  seekToTime(time, kCMTimeZero, kCMTimeZero, std::move(completion));
}

void AVPlayer::seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                          AVPlayerItem::SeekCompletion completion) {
  assertMainQueue();
  if (auto item = currentItem.get()) {
    item->seekToTime(time, toleranceBefore, toleranceAfter, std::move(completion));
    return;
  }
  if (completion) {
    // The completion is deferred to a later main-queue job, so it never runs inside the caller's
    // own seekToTime call.
    DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
  }
}

void AVPlayer::setAutomaticallyWaitsToMinimizeStalling(bool waits) {
  assertMainQueue();
  automaticallyWaits_ = waits;
  updateTimeControlStatus();
}

void AVPlayer::itemStateDidChange() {
  updateTimeControlStatus();
}

void AVPlayer::itemDidPlayToEndTime() {
  if (actionAtItemEnd_ != AVPlayerActionAtItemEndNone) pause();
}

void AVPlayer::updateTimeControlStatus() {
  auto item = currentItem.get();
  AVPlayerTimeControlStatus next = AVPlayerTimeControlStatusPlaying;
  if (rate.get() == 0.0F) {
    next = AVPlayerTimeControlStatusPaused;
  } else {
    const bool ready = item && item->status.get() == AVPlayerItemStatusReadyToPlay;
    // With rate 1, a ready item and an empty buffer, the player waits at effective rate 0; after
    // playImmediatelyAtRate(1), or with automatic waiting off, the same state counts as playing at
    // 1.
    const bool starved =
        ready && item->playbackBufferEmpty.get() && automaticallyWaits_ && !playImmediately_;
    if (!ready || starved) next = AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate;
  }
  const float effectiveRate = next == AVPlayerTimeControlStatusPlaying ? rate.get() : 0.0F;
  const bool rateChanged = effectiveRate != lastEffectiveRate_;
  lastEffectiveRate_ = effectiveRate;
  // Playback hears of the rate only when it differs or the item is new, so repeated buffer reports
  // that change nothing do not reach it.
  if ((rateChanged || itemNeedsRate_) && item && item->playback()) {
    item->playback()->setEffectiveRate(effectiveRate);
  }
  itemNeedsRate_ = false;
  if (next != timeControlStatus.get()) timeControlStatus = next;
  if (rateChanged) restartTimeObservers();
}

AVPlayerTimeObserverToken AVPlayer::addPeriodicTimeObserverForInterval(
    CMTime interval, const DispatchQueue* queue, std::function<void(CMTime)> block) {
  assertMainQueue();
  if (!CMTIME_IS_NUMERIC(interval) || CMTimeCompare(interval, kCMTimeZero) <= 0 || !block) {
    return nullptr;
  }
  auto observer = std::make_shared<AVPlayerPeriodicTimeObserver>();
  observer->interval_ = interval;
  observer->queue_ = queue;
  observer->block_ = std::move(block);
  timeObservers_.push_back(observer);
  // While paused or waiting nothing is scheduled; restartTimeObservers starts the chain once the
  // effective rate leaves 0.
  if (lastEffectiveRate_ != 0.0F) scheduleTimeObserver(observer);
  return observer;
}

void AVPlayer::removeTimeObserver(const AVPlayerTimeObserverToken& token) {
  assertMainQueue();
  auto it = std::find(timeObservers_.begin(), timeObservers_.end(), token);
  if (it == timeObservers_.end()) return;
  ++token->generation_;
  timeObservers_.erase(it);
}

// Abandons the period in progress and begins a full one at the new rate; at rate 0 the observers
// are only cancelled.
void AVPlayer::restartTimeObservers() {
  for (const auto& observer : timeObservers_) {
    ++observer->generation_;
    if (lastEffectiveRate_ != 0.0F) scheduleTimeObserver(observer);
  }
}

void AVPlayer::scheduleTimeObserver(const AVPlayerTimeObserverToken& observer) {
  // However fast the item plays, the observer is called at most once a millisecond of the
  // clock: at a huge rate the period would round to no time at all and the main queue
  // would never get past the observer.
  constexpr double kShortestPeriod = 0.001;
  // The interval is in item time, so a 1 second interval at rate 2 or -2 fires every 0.5 seconds
  // of clock time. Callers make sure the rate is not 0 before this division.
  const double period = std::max(
      CMTimeGetSeconds(observer->interval_) / std::fabs(lastEffectiveRate_), kShortestPeriod);
  const std::uint64_t generation = observer->generation_;
  std::weak_ptr<AVPlayer> weakSelf = weak_from_this();
  DispatchQueue::main().asyncAfter(secondsToDuration(period), [weakSelf, observer, generation] {
    auto self = weakSelf.lock();
    if (!self || observer->generation_ != generation) return;
    const CMTime now = self->currentTime();
    // The next firing is scheduled before the block runs, so a block that pauses the player or
    // removes its own observer also cancels that firing through the generation.
    self->scheduleTimeObserver(observer);
    const DispatchQueue& queue = observer->queue_ ? *observer->queue_ : DispatchQueue::main();
    if (&queue == &DispatchQueue::main()) {
      observer->block_(now);
      return;
    }
    queue.async([observer, generation, now] {
      // The generation is checked again because the observer may have been removed, or the rate
      // changed, while this job sat in the other queue.
      if (observer->generation_ == generation) observer->block_(now);
    });
  });
}
