// Playback controls: the properties that the player takes from the view, seeking, rate,
// the audio session, and applyModifiers, which writes every stored setting to the player.
// Main queue only.
#include <cmath>

#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/Features/RCTPlayerOperations.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/Foundation/Diagnostics.h"
#include "platform/core/Dispatch.h"

namespace {

// How long a rate change from a rate other than 1 plays at 1 first.
constexpr double kRateChangeDelaySeconds = 0.1;

}  // namespace

void RCTVideo::setAdTagUrl(const std::optional<std::string>& adTagUrl) {
  // Accepted and kept; advertising is not played on this platform.
  _adTagUrl = adTagUrl;
}

void RCTVideo::setMaxBitRate(float maxBitRate) {
  assertMainQueue();
  _maxBitRate = maxBitRate;
  if (_playerItem) _playerItem->setPreferredPeakBitRate(maxBitRate);
}

void RCTVideo::setRepeat(bool repeat) {
  _repeat = repeat;
}

void RCTVideo::setAutomaticallyWaitsToMinimizeStalling(bool waits) {
  assertMainQueue();
  _automaticallyWaitsToMinimizeStalling = waits;
  if (_player) _player->setAutomaticallyWaitsToMinimizeStalling(waits);
}

void RCTVideo::setAllowsExternalPlayback(bool allows) {
  assertMainQueue();
  _allowsExternalPlayback = allows;
  if (_player) _player->setAllowsExternalPlayback(allows);
}

void RCTVideo::setPaused(bool paused) {
  assertMainQueue();
  if (paused) {
    if (_player) {
      _player->pause();
      _player->setRate(0);
    }
  } else {
    configureAudioSession();
    if (_player) {
      // No readiness check: a player whose item still loads starts as soon as it can.
      if (_automaticallyWaitsToMinimizeStalling) {
        _player->play();
      } else {
        _player->playImmediatelyAtRate(_rate);
      }
      _player->setRate(_rate);
    }
  }
  _paused = paused;
}

void RCTVideo::handleControlsPlayStateChoice(bool paused) {
  assertMainQueue();
  // The player already plays or pauses; the view takes the person's word as its own.
  setPaused(paused);
}

void RCTVideo::setMuted(bool muted) {
  assertMainQueue();
  _muted = muted;
  applyModifiers();
}

void RCTVideo::setAudioOutput(const std::optional<std::string>& audioOutput) {
  assertMainQueue();
  // An absent value keeps the output in use.
  if (!audioOutput) return;
  _audioOutput = *audioOutput;
  configureAudioSession();
  if (_audioOutput != "earpiece") return;
  // The earpiece is the session's own route: take away any override of the output port.
  NSErrorPtr error;
  if (!AVAudioSession::sharedInstance()->overrideOutputAudioPort(AVAudioSessionPortOverrideNone,
                                                                 &error)) {
    printLine("Error occurred: " + (error ? error->localizedDescription : std::string()));
  }
}

void RCTVideo::setVolume(float volume) {
  assertMainQueue();
  _volume = volume;
  applyModifiers();
}

void RCTVideo::setPlayInBackground(bool playInBackground) {
  _playInBackground = playInBackground;
}

void RCTVideo::setPreventsDisplaySleepDuringVideoPlayback(bool prevents) {
  assertMainQueue();
  _preventsDisplaySleepDuringVideoPlayback = prevents;
  applyModifiers();
}

void RCTVideo::setPreferredForwardBufferDuration(float duration) {
  assertMainQueue();
  _preferredForwardBufferDuration = duration;
  if (_playerItem) _playerItem->setPreferredForwardBufferDuration(duration);
}

void RCTVideo::setPlayWhenInactive(bool playWhenInactive) {
  _playWhenInactive = playWhenInactive;
}

void RCTVideo::setIgnoreSilentSwitch(const std::optional<std::string>& ignoreSilentSwitch) {
  assertMainQueue();
  _ignoreSilentSwitch = ignoreSilentSwitch;
  // Unlike the mixing policy, this reaches the session even before the item is ready.
  configureAudioSession();
  applyModifiers();
}

void RCTVideo::setMixWithOthers(const std::optional<std::string>& mixWithOthers) {
  assertMainQueue();
  _mixWithOthers = mixWithOthers;
  applyModifiers();
}

void RCTVideo::configureAudioSession() {
  // Both policies are needed to configure the session; while the script has cleared one,
  // the session keeps the configuration it has rather than losing its category or options.
  if (!_ignoreSilentSwitch || !_mixWithOthers) return;
  RCTPlayerOperations::configureAudio(*_ignoreSilentSwitch, *_mixWithOthers, _audioOutput);
}

void RCTVideo::setRate(float rate) {
  assertMainQueue();
  if (_rate == 1.0F) {
    _rate = rate;
    applyModifiers();
    return;
  }
  // From another rate the player passes through 1 for a tenth of a second. A paused view's
  // player keeps its rate of 0: the interim rate would start it.
  if (_player && !_paused) _player->setRate(1.0F);
  DispatchQueue::main().asyncAfter(secondsToDuration(kRateChangeDelaySeconds),
                                   [weakSelf = weakVideo(), rate] {
                                     auto self = weakSelf.lock();
                                     if (!self) return;
                                     self->_rate = rate;
                                     self->applyModifiers();
                                   });
}

void RCTVideo::setSeek(double time, double tolerance) {
  assertMainQueue();
  const auto seekTime = static_cast<float>(time);
  const auto seekTolerance = static_cast<float>(tolerance);
  // Nowhere to go, or no usable tolerance: neither the player nor a pending seek hears of it.
  if (!RCTPlayerOperations::acceptsSeek(seekTime, seekTolerance)) return;
  const auto item = _player ? _player->currentItem.get() : nullptr;
  _pendingSeek = true;
  // The player may still hold the item of the previous source while a new one loads: the
  // seek is for the new source and waits for it.
  if (!item || item->status.get() != AVPlayerItemStatusReadyToPlay || !isCurrentItem(item)) {
    // Replayed when the item becomes ready, with its own tolerance.
    _pendingSeekTime = seekTime;
    return;
  }
  // The completion runs on the main queue, whether the seek finished or was interrupted;
  // it is not called when the item is already at the target time. Until it has run or
  // been dropped, the seek is under way and keeps the application running.
  _playedToEnd = false;
  ++_seeksUnderWay;
  // (The completion may be dropped on another thread: the count moves on the main queue.)
  auto underWay = std::shared_ptr<void>(nullptr, [weakSelf = weakVideo()](void*) {
    DispatchQueue::main().async([weakSelf] {
      if (auto self = weakSelf.lock()) --self->_seeksUnderWay;
    });
  });
  RCTPlayerOperations::seek(
      _player, item, _paused, seekTime, seekTolerance,
      [weakSelf = weakVideo(), item, time, underWay](bool finished) {
        auto self = weakSelf.lock();
        // A seek overtaken by another seek (or by a new item) did not happen: it reports
        // nothing and resumes nothing. The seek that overtook it reports, and resumes.
        if (!self || !finished) return;
        if (self->_playerObserver) self->_playerObserver->addTimeObserverIfNotSet();
        // Where the seek landed, read while the player is still held there: once it plays
        // again an engine that runs on its own clock is already further on.
        const double landed = CMTimeGetSeconds(item->currentTime());
        // The seek paused a playing player; this resumes it unless the script paused.
        self->setPaused(self->_paused);
        if (self->_onVideoSeek) {
          self->_onVideoSeek(Value{{"currentTime", floatValue(static_cast<float>(landed))},
                                   {"seekTime", time},
                                   {"target", self->viewTagValue()}});
        }
      });
  _pendingSeek = false;
}

void RCTVideo::handleRemotePaused(bool paused) {
  assertMainQueue();
  setPaused(paused);
}

void RCTVideo::handleRemoteSeek(double seconds) {
  assertMainQueue();
  // The platform's seek of a remote command is exact.
  setSeek(seconds, 0);
}

void RCTVideo::handleRemoteVolume(float volume) {
  assertMainQueue();
  setVolume(volume);
}

void RCTVideo::applyModifiers() {
  assertMainQueue();
  // Nothing reaches a player whose item is still loading; readiness applies it all.
  if (_player) {
    const auto item = _player->currentItem.get();
    if (item && item->status.get() != AVPlayerItemStatusReadyToPlay) return;
  }
  if (_player) {
    if (_muted) {
      // With the system controls shown, their volume is left as the viewer set it.
      if (!_controls) _player->setVolume(0);
      _player->setMuted(true);
    } else {
      _player->setVolume(_volume);
      _player->setMuted(false);
    }
    _player->setPreventsDisplaySleepDuringVideoPlayback(_preventsDisplaySleepDuringVideoPlayback);
  }
  if (_maxBitRate && _playerItem) _playerItem->setPreferredPeakBitRate(*_maxBitRate);
  setAudioOutput(_audioOutput);
  setSelectedAudioTrackCriteria(_selectedAudioTrackCriteria);
  setSelectedTextTrackCriteria(_selectedTextTrackCriteria);
  setResizeMode(_resizeMode);
  setControls(_controls);
  setPaused(_paused);
  setAllowsExternalPlayback(_allowsExternalPlayback);
}
