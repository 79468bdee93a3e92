#pragma once

// The event properties of the video element, in their declared order. X(name, Name) is
// expanded once for the view's callback fields and accessors and once for the manager's
// declarations, so the two lists cannot drift apart.
#define RCT_VIDEO_EVENTS(X)                                                                       \
  X(onVideoLoadStart, OnVideoLoadStart)                                                           \
  X(onVideoLoad, OnVideoLoad)                                                                     \
  X(onVideoBuffer, OnVideoBuffer)                                                                 \
  X(onVideoError, OnVideoError)                                                                   \
  X(onVideoProgress, OnVideoProgress)                                                             \
  X(onVideoBandwidthUpdate, OnVideoBandwidthUpdate)                                               \
  X(onVideoSeek, OnVideoSeek)                                                                     \
  X(onVideoEnd, OnVideoEnd)                                                                       \
  X(onTimedMetadata, OnTimedMetadata)                                                             \
  X(onVideoAudioBecomingNoisy, OnVideoAudioBecomingNoisy)                                         \
  X(onVideoFullscreenPlayerWillPresent, OnVideoFullscreenPlayerWillPresent)                       \
  X(onVideoFullscreenPlayerDidPresent, OnVideoFullscreenPlayerDidPresent)                         \
  X(onVideoFullscreenPlayerWillDismiss, OnVideoFullscreenPlayerWillDismiss)                       \
  X(onVideoFullscreenPlayerDidDismiss, OnVideoFullscreenPlayerDidDismiss)                         \
  X(onReadyForDisplay, OnReadyForDisplay)                                                         \
  X(onPlaybackStalled, OnPlaybackStalled)                                                         \
  X(onPlaybackResume, OnPlaybackResume)                                                           \
  X(onPlaybackRateChange, OnPlaybackRateChange)                                                   \
  X(onVolumeChange, OnVolumeChange)                                                               \
  X(onVideoPlaybackStateChanged, OnVideoPlaybackStateChanged)                                     \
  X(onVideoExternalPlaybackChange, OnVideoExternalPlaybackChange)                                 \
  X(onPictureInPictureStatusChanged, OnPictureInPictureStatusChanged)                             \
  X(onRestoreUserInterfaceForPictureInPictureStop, OnRestoreUserInterfaceForPictureInPictureStop) \
  X(onReceiveAdEvent, OnReceiveAdEvent)                                                           \
  X(onTextTracks, OnTextTracks)                                                                   \
  X(onAudioTracks, OnAudioTracks)                                                                 \
  X(onTextTrackDataChanged, OnTextTrackDataChanged)
