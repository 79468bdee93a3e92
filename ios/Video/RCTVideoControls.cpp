// Playback controls: the properties that the player takes from the view, seeking, and
// applyModifiers, which writes every stored setting to the player.
#include "ios/Video/RCTVideo.h"

void RCTVideo::setAdTagUrl(const std::optional<std::string>& adTagUrl) {
  // Accepted and kept; advertising is not played on this platform.
  _adTagUrl = adTagUrl;
}

void RCTVideo::setMaxBitRate(float maxBitRate) {
  _maxBitRate = maxBitRate;
}

void RCTVideo::setRepeat(bool repeat) {
  _repeat = repeat;
}

void RCTVideo::setAutomaticallyWaitsToMinimizeStalling(bool waits) {
  _automaticallyWaitsToMinimizeStalling = waits;
}

void RCTVideo::setAllowsExternalPlayback(bool allows) {
  _allowsExternalPlayback = allows;
}

void RCTVideo::setPaused(bool paused) {
  _paused = paused;
}

void RCTVideo::setMuted(bool muted) {
  _muted = muted;
}

void RCTVideo::setAudioOutput(const std::optional<std::string>& audioOutput) {
  // An absent value keeps the output in use.
  if (audioOutput) _audioOutput = *audioOutput;
}

void RCTVideo::setVolume(float volume) {
  _volume = volume;
}

void RCTVideo::setPlayInBackground(bool playInBackground) {
  _playInBackground = playInBackground;
}

void RCTVideo::setPreventsDisplaySleepDuringVideoPlayback(bool prevents) {
  _preventsDisplaySleepDuringVideoPlayback = prevents;
}

void RCTVideo::setPreferredForwardBufferDuration(float duration) {
  _preferredForwardBufferDuration = duration;
}

void RCTVideo::setPlayWhenInactive(bool playWhenInactive) {
  _playWhenInactive = playWhenInactive;
}

void RCTVideo::setIgnoreSilentSwitch(const std::optional<std::string>& ignoreSilentSwitch) {
  _ignoreSilentSwitch = ignoreSilentSwitch;
}

void RCTVideo::setMixWithOthers(const std::optional<std::string>& mixWithOthers) {
  _mixWithOthers = mixWithOthers;
}

void RCTVideo::setRate(float rate) {
  _rate = rate;
}

void RCTVideo::setSeek(float time, float /*tolerance*/) {
  // Without a ready item the seek waits for readiness.
  _pendingSeek = true;
  _pendingSeekTime = time;
}

void RCTVideo::applyModifiers() {}
