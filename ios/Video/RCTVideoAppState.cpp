// Application state and audio route: pause while inactive, detach the picture in the
// background, and tell the script when the audio device in use goes away. The handlers run
// synchronously inside the notification center's post, on the main queue.
#include <utility>

#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerLayer.h"

namespace {
bool isExternalPlaybackActive(const std::shared_ptr<AVPlayer>& player) {
  return player && player->isExternalPlaybackActive();
}
}  // namespace

void RCTVideo::applicationWillResignActive(const Notification&) {
  assertMainQueue();
  if (_playInBackground || _playWhenInactive || !_isPlaying || isExternalPlaybackActive(_player) ||
      !_player) {
    return;
  }
  _player->pause();
  _player->setRate(0.0f);
  // The pause makes _isPlaying false; this is what lets the return to the active state
  // resume the playback that this pause stopped.
  _pausedForResignActive = true;
}

void RCTVideo::applicationDidBecomeActive(const Notification&) {
  assertMainQueue();
  // Resume what the loss of the active state paused, unless the script paused since.
  const bool resumeOwnPause = std::exchange(_pausedForResignActive, false) && !_paused;
  if (_playInBackground || _playWhenInactive || isExternalPlaybackActive(_player) || !_player) {
    return;
  }
  if (!_isPlaying && !resumeOwnPause) return;
  _player->play();
  _player->setRate(_rate);
}

void RCTVideo::applicationDidEnterBackground(const Notification&) {
  assertMainQueue();
  if (!_playInBackground || isExternalPlaybackActive(_player)) return;
  // Only the picture goes: the player keeps playing its audio.
  if (_playerLayer) _playerLayer->setPlayer(nullptr);
  if (_playerViewController) _playerViewController->setPlayer(nullptr);
}

void RCTVideo::applicationWillEnterForeground(const Notification&) {
  assertMainQueue();
  applyModifiers();
  if (_playerLayer) _playerLayer->setPlayer(_player);
  if (_playerViewController) _playerViewController->setPlayer(_player);
}

void RCTVideo::audioRouteChanged(const Notification& notification) {
  // The audio session posts on the main queue (the notification center is main-only), so
  // the callback is read and called on the same queue the runtime replaces it on.
  assertMainQueue();
  const auto* reason = notification.userInfoValue<AVAudioSessionRouteChangeReason>(
      AVAudioSessionRouteChangeReasonKey);
  if (!reason || *reason != AVAudioSessionRouteChangeReasonOldDeviceUnavailable) return;
  if (_onVideoAudioBecomingNoisy) _onVideoAudioBecomingNoisy(Value{{"target", viewTagValue()}});
}
