#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/real/RealEngineSettings.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/mpv/MpvPicture.h"

// The item's mpv core as its playback holds it: the handle, its picture on a screen, the
// wakeup that brings the core's events to the main queue, and the values last sent to it.
//
// mpv's wakeup callback (on mpv's core thread) only posts a drain, once until it has run;
// the drain finds its owner through a shared token that stop() lets go, so a drain queued
// after the owner stopped does nothing. A value the core already has is not sent again: each
// send waits for mpv's core, busy for milliseconds as a file loads. A core starts paused, at
// full volume, unmuted, playing to the end of the file. Main queue only, but for the wakeup.
class MpvCoreLink {
 public:
  // Takes the core (`take`'s, else `make`'s), with a picture when the settings have a
  // window; `drain` runs on the main queue whenever the core has events. The problem (a
  // sentence) when the core or its picture could not start.
  std::optional<std::string> start(const std::function<std::unique_ptr<MpvHandle>()>& take,
                                   const std::function<std::unique_ptr<MpvHandle>()>& make,
                                   const RealEngineSettings& settings, std::function<void()> drain);
  // The picture lets go of the core first (mpv's rule); then the core goes (its wakeup
  // callback is cleared at once; mpv stops it on a thread of its own), then the token that a
  // queued drain would have used.
  void stop();

  explicit operator bool() const { return handle_ != nullptr; }
  MpvHandle* operator->() const { return handle_.get(); }
  const MpvHandle* handle() const { return handle_.get(); }
  bool drawPicture(const CGBitmapContext& context, const CGRect& rect,
                   const MediaPlayback::PictureOptions& options) const;
  // Whether the picture has a frame that no drawing has taken yet.
  bool hasNewPicture() const { return picture_ && picture_->hasNewFrame(); }

  // mpv's volume (0 to 100) and mute.
  void sendVolume(double volume, bool muted);
  // mpv's end time in seconds; absent for none.
  void sendEnd(std::optional<double> seconds);
  // The FFmpeg graph mpv runs on the picture; absent for none.
  void sendFilter(std::optional<std::string> graph);

  // mpv reads numbers in options as text; six decimals keep microseconds.
  static std::string secondsText(double seconds);

 private:
  struct WakeupToken {
    std::function<void()> drain;
    std::atomic<bool> drainPosted{false};
  };

  std::shared_ptr<WakeupToken> token_;
  std::unique_ptr<MpvHandle> handle_;
  // With a screen: the core's pictures (goes before the core).
  std::unique_ptr<MpvPicture> picture_;
  double sentVolume_ = 100;
  bool sentMuted_ = false;
  std::string sentEnd_ = "none";
  std::optional<std::string> sentFilter_;
};
