#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/sim/SimMedia.h"

class SimulatedEngine;

// The simulated engine's playback of one item. The position is computed from the loop's
// clock: anchor position + elapsed time x rate, re-anchored at every change, so nothing ticks
// while time passes; one timer waits for the next event on the timeline.
class SimPlayback : public MediaPlayback {
 public:
  SimPlayback(std::weak_ptr<SimulatedEngine> engine, std::weak_ptr<AVPlayerItem> item,
              SimMedia media);
  ~SimPlayback() override;

  void attach(const std::shared_ptr<AVPlayer>& player) override;
  void setEffectiveRate(float rate) override;
  CMTime currentTime() const override;
  std::optional<std::chrono::system_clock::time_point> currentDate() const override;
  void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                  std::function<void(bool)> completion) override;
  void cancelPendingSeeks() override;
  void setVolume(float volume, bool muted) override;
  void itemSettingsChanged() override;

  // Injection.
  void setStalled(bool stalled);
  void stopAfterFailure();
  float volume() const { return muted_ ? 0.0F : volume_; }

 private:
  using Nanos = std::int64_t;
  struct PendingSeek {
    std::uint64_t id;
    std::function<void(bool)> completion;
  };

  void assetDidLoad(NSErrorPtr error);
  bool advancing() const;
  Nanos position() const;
  void reanchor();
  Nanos endBound() const;
  Nanos startBound() const;
  // Cancels the timer and schedules one for the next event ahead, if time advances.
  void scheduleNext();
  std::optional<Nanos> nextEventAfter(Nanos position) const;
  void runEventsUpTo(Nanos position);
  // Cues of the legible tracks now shown, in item time.
  std::vector<SimCue> activeCues() const;
  void deliverTextIfChanged(Nanos position);
  void deliverMetadata(const SimTimedMetadata& entry);
  // A growing live playlist: where its newest segment ends now, whether its end has come,
  // and the timer that adds its segments.
  double liveEdge() const;
  bool liveComplete() const;
  void scheduleGrowth();
  void liveWindowGrew();

  std::weak_ptr<SimulatedEngine> engine_;
  std::weak_ptr<AVPlayerItem> item_;
  std::weak_ptr<AVPlayer> player_;
  SimMedia media_;
  bool loadStarted_ = false;
  bool loaded_ = false;
  bool stalled_ = false;
  bool failed_ = false;
  bool ended_ = false;
  float rate_ = 0.0F;
  float volume_ = 1.0F;
  bool muted_ = false;
  Nanos anchorPosition_ = 0;
  TimePoint anchorTime_{};
  // Events at or before this position have run.
  Nanos eventsDoneUpTo_ = -1;
  std::uint64_t timerGeneration_ = 0;
  std::optional<PendingSeek> pendingSeek_;
  std::uint64_t nextSeekId_ = 1;
  std::vector<std::string> shownText_;
  // The variant playing, for media offered at several bit rates.
  std::shared_ptr<AVAssetTrack> variant_;
  TimePoint loadedAt_{};
  bool waitingAtLiveEdge_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
