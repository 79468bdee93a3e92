#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ios/Video/Features/RCTPlayerObserverHandler.h"
#include "ios/Video/SubtitleStyle.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVPlayerItemMetadataOutput.h"
#include "platform/AVKit/AVPlayerViewControllerDelegate.h"
#include "platform/core/ObservationHandle.h"

class AVPlayerItem;
class AVPlayerLayer;
class AVPlayerViewController;

// The one place where a player view subscribes to its player: the properties of the
// player, its item, its bare layer and its controls controller, the periodic time observer
// that drives progress, the item notifications, the item's metadata and subtitle outputs,
// and the controller's picture-in-picture delegate. Every change is forwarded at once, as
// it came, to the handler (the view).
//
// Made with std::make_shared (it hands itself out weakly as a delegate). Main queue only:
// the platform delivers every observation, notification, output and time callback there.
//
// Each of the four objects is assignable; an assignment first removes the observations of
// the object it replaces, then installs those of the new one. Nothing is installed while
// the handler is gone. Every installed callback holds the handler weakly and does nothing
// once it is gone, so the view is never kept alive by its own observations.
//
//   empty ──item──▶ item only ──player──▶ playing set-up ──clearPlayer──▶ empty
//   (the layer and controller observations come and go on their own)
class RCTPlayerObserver : public std::enable_shared_from_this<RCTPlayerObserver>,
                          public AVPlayerItemMetadataOutputPushDelegate,
                          public AVPlayerItemLegibleOutputPushDelegate,
                          public AVPlayerViewControllerDelegate {
 public:
  // Period of the time observer until told otherwise.
  static constexpr double kDefaultProgressUpdateInterval = 250.0;  // milliseconds

  RCTPlayerObserver() = default;
  // Removes the time observer it installed and every notification registration of its
  // handler (the view's own included).
  ~RCTPlayerObserver() override;
  RCTPlayerObserver(const RCTPlayerObserver&) = delete;
  RCTPlayerObserver& operator=(const RCTPlayerObserver&) = delete;

  // The view; held weakly. Set once, as the last step of the view's initialisation.
  std::shared_ptr<RCTPlayerObserverHandler> handlers() const { return _handlers.lock(); }
  void setHandlers(const std::shared_ptr<RCTPlayerObserverHandler>& handler);

  const std::shared_ptr<AVPlayer>& player() const { return _player; }
  void setPlayer(std::shared_ptr<AVPlayer> player);
  const std::shared_ptr<AVPlayerItem>& playerItem() const { return _playerItem; }
  void setPlayerItem(std::shared_ptr<AVPlayerItem> playerItem);
  const std::shared_ptr<AVPlayerViewController>& playerViewController() const {
    return _playerViewController;
  }
  void setPlayerViewController(std::shared_ptr<AVPlayerViewController> playerViewController);
  const std::shared_ptr<AVPlayerLayer>& playerLayer() const { return _playerLayer; }
  void setPlayerLayer(std::shared_ptr<AVPlayerLayer> playerLayer);
  // Read when the next item is assigned: an opacity of exactly 0 makes that item's legible
  // output suppress the player's own subtitle drawing.
  const std::optional<SubtitleStyle>& subtitleStyle() const { return _subtitleStyle; }
  void setSubtitleStyle(std::optional<SubtitleStyle> style) { _subtitleStyle = std::move(style); }

  // Player: rate (old), volume (old), timeControlStatus (old), externalPlaybackActive.
  void addPlayerObservers();
  void removePlayerObservers();
  // Item: status, playbackBufferEmpty, playbackLikelyToKeepUp, tracks (all new and old).
  void addPlayerItemObservers();
  void removePlayerItemObservers();
  // Controller: readyForDisplay (new), the overlay view's frame (new and old), delegate.
  void addPlayerViewControllerObservers();
  void removePlayerViewControllerObservers();
  // Layer: readyForDisplay (new).
  void addPlayerLayerObserver();
  void removePlayerLayerObserver();

  // (Re)installs the periodic time observer on the player with the current interval.
  void addPlayerTimeObserver();
  void removePlayerTimeObserver();
  void addTimeObserverIfNotSet();
  // Takes a new interval in milliseconds (a value that is not finite or not greater than
  // 0 is ignored, with the previous interval kept) and, only if a time observer runs,
  // replaces it with one of the current interval.
  void replaceTimeObserverIfSet(std::optional<double> newUpdateInterval = std::nullopt);

  // Registers the handler for the end, stall, failure-to-end and access-log notifications
  // of the player's current item (replacing its registrations for that item); with no
  // current item it drops the handler's registrations for those names and makes none.
  void attachPlayerEventListeners();
  // No player, no item, and no notification registration of the handler.
  void clearPlayer();

  // --- Platform callbacks (outputs and controller delegate) ---
  void metadataOutput(const std::shared_ptr<AVPlayerItemMetadataOutput>& output,
                      const std::vector<std::shared_ptr<AVTimedMetadataGroup>>& groups,
                      const std::shared_ptr<AVPlayerItemTrack>& track) override;
  void legibleOutput(const std::shared_ptr<AVPlayerItemLegibleOutput>& output,
                     const std::vector<std::shared_ptr<NSAttributedString>>& strings,
                     const std::vector<std::shared_ptr<void>>& nativeSampleBuffers,
                     CMTime itemTime) override;
  void playerViewControllerDidStartPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) override;
  void playerViewControllerDidStopPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) override;
  // Keeps the completion; nothing on this platform calls it.
  void playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      const std::shared_ptr<AVPlayerViewController>& playerViewController,
      std::function<void(bool)> completionHandler) override;
  void playerViewControllerDidChoosePlayState(
      const std::shared_ptr<AVPlayerViewController>& playerViewController, bool paused) override;
  void playerViewControllerDidChooseMediaOption(
      const std::shared_ptr<AVPlayerViewController>& playerViewController,
      const AVMediaCharacteristic& characteristic,
      const std::shared_ptr<AVMediaSelectionOption>& option) override;

  // --- State, for tests ---
  double progressUpdateInterval() const { return _progressUpdateInterval; }
  // The running periodic time observer; null when none runs.
  const AVPlayerTimeObserverToken& timeObserver() const { return _timeObserver; }
  const std::function<void(bool)>& restoreUserInterfaceForPIPStopCompletionHandler() const {
    return _restoreUserInterfaceForPIPStopCompletionHandler;
  }

 private:
  void setUpPlayerItem();
  void removeHandlerRegistrations();

  std::weak_ptr<RCTPlayerObserverHandler> _handlers;
  // The handler's identity on the notification center: its most-derived address.
  const void* _handlerKey = nullptr;
  std::shared_ptr<AVPlayer> _player;
  std::optional<SubtitleStyle> _subtitleStyle;
  std::shared_ptr<AVPlayerItem> _playerItem;
  std::shared_ptr<AVPlayerViewController> _playerViewController;
  std::shared_ptr<AVPlayerLayer> _playerLayer;
  double _progressUpdateInterval = kDefaultProgressUpdateInterval;
  AVPlayerTimeObserverToken _timeObserver;
  ObservationHandle _playerRateChangeObserver;
  ObservationHandle _playerVolumeChangeObserver;
  ObservationHandle _playerTimeControlStatusChangeObserver;
  ObservationHandle _playerExternalPlaybackActiveObserver;
  ObservationHandle _playerItemStatusObserver;
  ObservationHandle _playerPlaybackBufferEmptyObserver;
  ObservationHandle _playerPlaybackLikelyToKeepUpObserver;
  ObservationHandle _playerViewControllerReadyForDisplayObserver;
  ObservationHandle _playerLayerReadyForDisplayObserver;
  ObservationHandle _playerViewControllerOverlayFrameObserver;
  ObservationHandle _playerTracksObserver;
  std::function<void(bool)> _restoreUserInterfaceForPIPStopCompletionHandler;
};
