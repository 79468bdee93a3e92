#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Observable.h"

enum AVPlayerTimeControlStatus : int {
  AVPlayerTimeControlStatusPaused = 0,
  AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate = 1,
  AVPlayerTimeControlStatusPlaying = 2,
};

enum AVPlayerActionAtItemEnd : int {
  AVPlayerActionAtItemEndAdvance = 0,
  AVPlayerActionAtItemEndPause = 1,
  AVPlayerActionAtItemEndNone = 2,
};

enum AVPlayerStatus : int {
  AVPlayerStatusUnknown = 0,
  AVPlayerStatusReadyToPlay = 1,
  AVPlayerStatusFailed = 2,
};

// A registered periodic time observer; the token that removeTimeObserver takes.
class AVPlayerPeriodicTimeObserver {
 public:
  CMTime interval() const { return interval_; }

 private:
  friend class AVPlayer;
  CMTime interval_;
  const DispatchQueue* queue_ = nullptr;
  std::function<void(CMTime)> block_;
  std::uint64_t generation_ = 0;  // bumped to cancel the scheduled fire
};
using AVPlayerTimeObserverToken = std::shared_ptr<AVPlayerPeriodicTimeObserver>;

// Plays one item at a time. Main queue only.
//
// Rate and status: play() sets the rate to 1, pause() to 0, setRate(r) to r (non-zero
// plays). timeControlStatus is paused while the rate is 0; waiting while a non-zero rate
// cannot advance (no item, the item not ready to play, or its buffer empty while
// automaticallyWaitsToMinimizeStalling); playing otherwise. It is assigned only when it
// changes; rate, volume and muted are assigned on every call, even with an equal value.
//
// Changing the current item puts the new item at its start and interrupts the old item's
// pending seeks (their completions get false).
class AVPlayer : public std::enable_shared_from_this<AVPlayer> {
 public:
  static std::shared_ptr<AVPlayer> player();
  static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
  static std::shared_ptr<AVPlayer> playerWithURL(const NSURL& url);

  AVPlayer() = default;
  ~AVPlayer();
  AVPlayer(const AVPlayer&) = delete;
  AVPlayer& operator=(const AVPlayer&) = delete;

  // --- Observable properties (read them; change them through the operations below) ---
  Observable<float> rate{0.0F};
  Observable<AVPlayerTimeControlStatus> timeControlStatus{AVPlayerTimeControlStatusPaused};
  Observable<float> volume{1.0F};
  Observable<bool> muted{false};
  Observable<bool> externalPlaybackActive{false};
  Observable<std::shared_ptr<AVPlayerItem>> currentItem;
  Observable<AVPlayerStatus> status{AVPlayerStatusReadyToPlay};
  // Whether the current item's first video frame is ready to be shown. Assigned by the
  // engine; AVPlayerLayer and AVPlayerViewController mirror it as their readyForDisplay.
  // Goes back to false when the current item changes.
  Observable<bool> readyForDisplay{false};

  void play();
  void pause();
  void setRate(float newRate);
  // Plays at `rate` at once, even while the buffer is empty (until the rate is next set).
  void playImmediatelyAtRate(float newRate);
  // Volume is clamped to [0, 1].
  void setVolume(float newVolume);
  void setMuted(bool newMuted);
  bool isMuted() const { return muted.get(); }
  bool isExternalPlaybackActive() const { return externalPlaybackActive.get(); }

  void replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
  // The current item's time; zero without an item.
  CMTime currentTime() const;

  // Seeks the current item; without one the completion gets false.
  void seekToTime(CMTime time, AVPlayerItem::SeekCompletion completion = {});
  void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                  AVPlayerItem::SeekCompletion completion);

  // Calls `block` with the current time every `interval` of the item's timeline while the
  // player is playing (timeControlStatus playing): at rate 1 every `interval` of the loop's
  // clock, the first call one interval after playback starts or the rate changes. No call
  // while paused or waiting. Runs on `queue`, the main queue when null. An interval that is
  // not a positive numeric time registers nothing and answers null.
  AVPlayerTimeObserverToken addPeriodicTimeObserverForInterval(CMTime interval,
                                                               const DispatchQueue* queue,
                                                               std::function<void(CMTime)> block);
  // The same, on the main queue.
  AVPlayerTimeObserverToken addPeriodicTimeObserverForInterval(CMTime interval,
                                                               std::function<void(CMTime)> block) {
    return addPeriodicTimeObserverForInterval(interval, nullptr, std::move(block));
  }
  // After this the block is never called again (even from a call already queued). A token
  // of another player, or one already removed, is ignored.
  void removeTimeObserver(const AVPlayerTimeObserverToken& token);
  std::size_t timeObserverCount() const { return timeObservers_.size(); }

  bool automaticallyWaitsToMinimizeStalling() const { return automaticallyWaits_; }
  void setAutomaticallyWaitsToMinimizeStalling(bool waits);
  bool preventsDisplaySleepDuringVideoPlayback() const { return preventsDisplaySleep_; }
  void setPreventsDisplaySleepDuringVideoPlayback(bool prevents) {
    preventsDisplaySleep_ = prevents;
  }
  bool allowsExternalPlayback() const { return allowsExternalPlayback_; }
  void setAllowsExternalPlayback(bool allows) { allowsExternalPlayback_ = allows; }
  AVPlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
  void setActionAtItemEnd(AVPlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }

  // --- Item side ---
  // The current item's status or buffer changed.
  void itemStateDidChange();
  // The current item reached its end time: applies actionAtItemEnd.
  void itemDidPlayToEndTime();

 private:
  void applyRate(float newRate, bool immediately);
  void updateTimeControlStatus();
  void scheduleTimeObserver(const AVPlayerTimeObserverToken& observer);
  void restartTimeObservers();

  bool automaticallyWaits_ = true;
  bool preventsDisplaySleep_ = true;
  bool allowsExternalPlayback_ = true;
  bool playImmediately_ = false;
  float lastEffectiveRate_ = 0.0F;
  bool itemNeedsRate_ = false;
  AVPlayerActionAtItemEnd actionAtItemEnd_ = AVPlayerActionAtItemEndPause;
  std::vector<AVPlayerTimeObserverToken> timeObservers_;
};
