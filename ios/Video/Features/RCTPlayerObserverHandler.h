#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "ios/Video/Features/RCTPlayerObserverNotificationHandler.h"
#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/core/Observable.h"

class AVMediaSelectionOption;
class AVMetadataItem;
class AVPlayer;
class AVPlayerItem;
class AVPlayerItemTrack;
class AVPlayerLayer;
class AVPlayerViewController;
class NSAttributedString;
class UIView;
enum AVPlayerItemStatus : int;
enum AVPlayerTimeControlStatus : int;

// The object whose readiness for display changed: the bare layer or the controls controller.
using ReadyForDisplaySource =
    std::variant<std::shared_ptr<AVPlayerLayer>, std::shared_ptr<AVPlayerViewController>>;

// Everything the player observer reports to the player view. Each method has exactly one
// source, named in its comment; the change carries the values its observation asked for.
// Every call arrives on the main queue, synchronously with the platform's change.
//
// The observer registers for notifications with the handler's own identity (the address
// of the most-derived object, `this` of the view), so clearPlayer also ends registrations
// that the view made for itself under that identity.
class RCTPlayerObserverHandler : public RCTPlayerObserverNotificationHandler {
 public:
  // The controller's delegate: picture in picture started, stopped, and the platform asks
  // for the user interface to be restored as it stops.
  virtual void handlePictureInPictureEnter() = 0;
  virtual void handlePictureInPictureExit() = 0;
  virtual void handleRestoreUserInterfaceForPictureInPictureStop() = 0;
  // The controller's delegate: the person paused (true) or played with the playback
  // controls, or chose an audio or subtitle option in their track panel (null: subtitles off).
  virtual void handleControlsPlayStateChoice(bool paused) = 0;
  virtual void handleControlsMediaOptionChoice(
      const AVMediaCharacteristic& characteristic,
      const std::shared_ptr<AVMediaSelectionOption>& option) = 0;
  // The periodic time observer, with the player's current time.
  virtual void handleTimeUpdate(CMTime time) = 0;
  // The layer's or the controller's readyForDisplay (new value).
  virtual void handleReadyForDisplay(const ReadyForDisplaySource& object,
                                     const ObservedChange<bool>& change) = 0;
  // The metadata output, once per timed metadata group, with the group's items.
  virtual void handleTimeMetadataChange(
      const std::vector<std::shared_ptr<AVMetadataItem>>& timedMetadata) = 0;
  // The item's status (new and old).
  virtual void handlePlayerItemStatusChange(const std::shared_ptr<AVPlayerItem>& playerItem,
                                            const ObservedChange<AVPlayerItemStatus>& change) = 0;
  // The item's playbackBufferEmpty (new and old).
  virtual void handlePlaybackBufferKeyEmpty(const std::shared_ptr<AVPlayerItem>& playerItem,
                                            const ObservedChange<bool>& change) = 0;
  // The item's playbackLikelyToKeepUp (new and old).
  virtual void handlePlaybackLikelyToKeepUp(const std::shared_ptr<AVPlayerItem>& playerItem,
                                            const ObservedChange<bool>& change) = 0;
  // The player's timeControlStatus (old).
  virtual void handleTimeControlStatusChange(
      const std::shared_ptr<AVPlayer>& player,
      const ObservedChange<AVPlayerTimeControlStatus>& change) = 0;
  // The player's rate (old).
  virtual void handlePlaybackRateChange(const std::shared_ptr<AVPlayer>& player,
                                        const ObservedChange<float>& change) = 0;
  // The player's volume (old).
  virtual void handleVolumeChange(const std::shared_ptr<AVPlayer>& player,
                                  const ObservedChange<float>& change) = 0;
  // The player's externalPlaybackActive (no values).
  virtual void handleExternalPlaybackActiveChange(const std::shared_ptr<AVPlayer>& player,
                                                  const ObservedChange<bool>& change) = 0;
  // The frame of the controller's content overlay view (new and old).
  virtual void handleViewControllerOverlayViewFrameChange(
      const std::shared_ptr<UIView>& overlayView, const ObservedChange<CGRect>& change) = 0;
  // The item's tracks (new and old).
  virtual void handleTracksChange(
      const std::shared_ptr<AVPlayerItem>& playerItem,
      const ObservedChange<std::vector<std::shared_ptr<AVPlayerItemTrack>>>& change) = 0;
  // The legible output: the subtitle text now on screen (empty when a cue ends).
  virtual void handleLegibleOutput(
      const std::vector<std::shared_ptr<NSAttributedString>>& strings) = 0;
};
