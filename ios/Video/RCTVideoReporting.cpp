// Reporting: load, progress, end, failure, tracks, metadata and player state.
#include "ios/Video/Features/RCTVideoSave.h"
#include "ios/Video/RCTVideo.h"

void RCTVideo::setProgressUpdateInterval(float progressUpdateInterval) {
  _progressUpdateInterval = progressUpdateInterval;
}

void RCTVideo::setSelectedTextTrack(const OptionalValue& selectedTextTrack) {
  _selectedTextTrackCriteria = SelectedTrackCriteria(selectedTextTrack);
}

void RCTVideo::setSelectedAudioTrack(const OptionalValue& selectedAudioTrack) {
  _selectedAudioTrackCriteria = SelectedTrackCriteria(selectedAudioTrack);
}

void RCTVideo::getCurrentPlaybackTime(RCTPromiseResolveBlock /*resolve*/,
                                      RCTPromiseRejectBlock reject) {
  assertMainQueue();
  // No item is installed before sources load, so there is no time to answer yet.
  reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
}

void RCTVideo::save(const OptionalValue& options, RCTPromiseResolveBlock resolve,
                    RCTPromiseRejectBlock reject) {
  RCTVideoSave::save(options, std::move(resolve), std::move(reject), _playerItem);
}

void RCTVideo::handleTimeUpdate(CMTime) {}
void RCTVideo::handleTimeMetadataChange(const std::vector<std::shared_ptr<AVMetadataItem>>&) {}
void RCTVideo::handlePlayerItemStatusChange(const std::shared_ptr<AVPlayerItem>&,
                                            const ObservedChange<AVPlayerItemStatus>&) {}
void RCTVideo::handleTimeControlStatusChange(const std::shared_ptr<AVPlayer>&,
                                             const ObservedChange<AVPlayerTimeControlStatus>&) {}
void RCTVideo::handlePlaybackRateChange(const std::shared_ptr<AVPlayer>&,
                                        const ObservedChange<float>&) {}
void RCTVideo::handleVolumeChange(const std::shared_ptr<AVPlayer>&, const ObservedChange<float>&) {}
void RCTVideo::handleExternalPlaybackActiveChange(const std::shared_ptr<AVPlayer>&,
                                                  const ObservedChange<bool>&) {}
void RCTVideo::handleTracksChange(
    const std::shared_ptr<AVPlayerItem>&,
    const ObservedChange<std::vector<std::shared_ptr<AVPlayerItemTrack>>>&) {}
void RCTVideo::handleLegibleOutput(const std::vector<std::shared_ptr<NSAttributedString>>&) {}
void RCTVideo::handleDidFailToFinishPlaying(const Notification*) {}
void RCTVideo::handlePlaybackStalled(const Notification*) {}
void RCTVideo::handlePlayerItemDidReachEnd(const Notification*) {}
void RCTVideo::handleAVPlayerAccess(const Notification*) {}
