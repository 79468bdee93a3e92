#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ElementLiveness.h"
#include "host/ScriptRuntime.h"
#include "ios/Video/Chapter.h"
#include "ios/Video/Features/NowPlayingCommandHandler.h"
#include "ios/Video/Features/RCTPlayerObserverHandler.h"
#include "ios/Video/RCTVideoEvents.h"
#include "ios/Video/RCTVideoPlayerViewControllerDelegate.h"
#include "ios/Video/SelectedTrackCriteria.h"
#include "ios/Video/TextTrack.h"
#include "ios/Video/VideoSource.h"
#include "platform/UIKit/UIView.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"

class AVPlayer;
class AVPlayerItem;
class AVPlayerLayer;
class RCTPlayerObserver;
class RCTVideoPlayerViewController;

// The native view of one video element. The view manager makes it (RCTVideo::make); the
// script runtime sets its properties and event callbacks and calls removeFromSuperview
// when the element leaves the screen. Every operation runs on the main queue.
//
// Life of a view:
//
//   make ──▶ live (listed, subscribed) ──removeFromSuperview──▶ torn down ──last ref──▶ gone
//            properties, commands          player, item, presentation,     unlisted
//                                          subscriptions released; still
//                                          listed, properties kept
//
// Its operations are spread over one file per concern: RCTVideo.cpp (state, creation,
// teardown, destruction, buffering), RCTVideoLoading.cpp, RCTVideoReporting.cpp,
// RCTVideoControls.cpp, RCTVideoPresentation.cpp, RCTVideoFullscreen.cpp and
// RCTVideoAppState.cpp.
class RCTVideo : public UIView,
                 public ElementView,
                 public ElementLiveness,
                 public RCTPlayerObserverHandler,
                 public RCTVideoPlayerViewControllerDelegate,
                 public NowPlayingCommandHandler {
 public:
  // Creation, in order: defaults, a 100 x 100 frame at (0, 0), listed with KavriManager,
  // subscribed to the application-state and audio-route notifications.
  static std::shared_ptr<RCTVideo> make();
  // Unsubscribes, releases the presentation and the observer's hold, unlists the view.
  ~RCTVideo() override;

  // Teardown: stops and releases the player, the item, the source, the lists and the
  // presentation, tells the plugins, unsubscribes, then leaves the superview. Sends no
  // event. The view keeps its property values and callbacks and stays listed.
  void removeFromSuperview() override;

  // --- Properties (one setter per property of the element) ---
  void setSrc(const OptionalValue& source);
  void setAdTagUrl(const std::optional<std::string>& adTagUrl);
  void setMaxBitRate(float maxBitRate);
  void setResizeMode(const std::optional<std::string>& mode);
  void setRepeat(bool repeat);
  void setAutomaticallyWaitsToMinimizeStalling(bool waits);
  void setAllowsExternalPlayback(bool allows);
  void setTextTracks(const OptionalValue& textTracks);
  void setSelectedTextTrack(const OptionalValue& selectedTextTrack);
  void setSelectedAudioTrack(const OptionalValue& selectedAudioTrack);
  void setChapters(const OptionalValue& chapters);
  void setPaused(bool paused);
  void setMuted(bool muted);
  void setControls(bool controls);
  void setAudioOutput(const std::optional<std::string>& audioOutput);
  void setVolume(float volume);
  void setPlayInBackground(bool playInBackground);
  void setPreventsDisplaySleepDuringVideoPlayback(bool prevents);
  void setPreferredForwardBufferDuration(float duration);
  void setPlayWhenInactive(bool playWhenInactive);
  void setPictureInPicture(bool pictureInPicture);
  void setIgnoreSilentSwitch(const std::optional<std::string>& ignoreSilentSwitch);
  void setMixWithOthers(const std::optional<std::string>& mixWithOthers);
  void setRate(float rate);
  void setFullscreen(bool fullscreen);
  void setFullscreenAutorotate(bool autorotate);
  void setFullscreenOrientation(const std::optional<std::string>& orientation);
  void setFilter(const std::optional<std::string>& filterName);
  void setFilterEnabled(bool filterEnabled);
  void setProgressUpdateInterval(float progressUpdateInterval);
  void setRestoreUserInterfaceForPIPStopCompletionHandler(bool restore);
  void setSubtitleStyle(const OptionalValue& style);
  void setShowNotificationControls(bool showNotificationControls);
  // Not declared by the manager: the script cannot set it.
  void setOnClick(EventCallback onClick) { _onClick = std::move(onClick); }

  // --- Event callbacks: getter `onX()` and setter `setOnX()` for every event property ---
#define RCT_VIDEO_EVENT_ACCESSORS(name, Name) \
  const EventCallback& name() const {         \
    return _##name;                           \
  }                                           \
  void set##Name(EventCallback callback) {    \
    _##name = std::move(callback);            \
  }
  RCT_VIDEO_EVENTS(RCT_VIDEO_EVENT_ACCESSORS)
#undef RCT_VIDEO_EVENT_ACCESSORS

  // --- Source loading (RCTVideoLoading.cpp) ---
  //
  //   Idle ──setSrc──▶ Setting up ──setSrc──▶ Setting up, source waiting
  //    ▲   (guard true,   │   (item emptied,          │ setSrc: item emptied, map replaced
  //    │   generation+1)  │    map queued)            │
  //    └── guard released ◀── item installed / load failed / no uri; a waiting map is then
  //        applied through setSrc. Teardown ends the load (endSourceLoad).
  //
  // Each load carries its generation and its own VideoSource: a load that is no longer the
  // current one ends silently at its next step and never installs its item or releases the
  // guard of the load that replaced it.
  void applyNextSource();
  // Ends the load in progress and forgets a waiting source: nothing of it runs afterwards.
  void endSourceLoad();
  bool isCurrentSourceLoad(std::uint64_t generation) const {
    return generation == _sourceLoadGeneration;
  }
  std::uint64_t _sourceLoadGeneration = 0;
  // The load that installed _playerItem. The item is the current one while it is installed
  // and no later load has begun: work for any other item (its ready-to-play handling) ends
  // silently, sending and clearing nothing.
  std::uint64_t _playerItemSourceLoad = 0;
  bool isCurrentItem(const std::shared_ptr<AVPlayerItem>& item) const {
    return item && item == _playerItem && isCurrentSourceLoad(_playerItemSourceLoad);
  }

  // --- Commands ---
  // Seeks to `time` seconds with `tolerance` milliseconds; `time` comes back unchanged as
  // onVideoSeek's "seekTime". Before the item is ready the seek waits (the last one asked
  // for wins). A time or tolerance that is not finite, or a negative tolerance, is refused.
  void setSeek(double time, double tolerance);
  // Resolves with the current time of the item in seconds, whether it loads, is ready or
  // failed. Without an item: while the element's load is under way the query waits for the
  // item to be installed (then answers its time) or for the load to fail (then rejects);
  // with no load under way it rejects (PLAYER_NOT_AVAILABLE) at once.
  void getCurrentPlaybackTime(PromiseResolve resolve, PromiseReject reject);
  // Answers the queries that waited for an item: its time when there is one; otherwise a
  // rejection, once `loadFailed` or no load is under way any more.
  void answerPositionQueries(bool loadFailed);
  // Exports the current item (RCTVideoSave).
  void save(const OptionalValue& options, PromiseResolve resolve, PromiseReject reject);
  // Writes every stored setting to the player and the presentation.
  void applyModifiers();
  // Sends the player's rate and playing state where they differ from what the script last
  // heard: a change made while the observer did not watch the player (the pause with which
  // a new source is installed) is reported once the observer watches it again.
  void reportPlayerStateChanges();

  // --- Playback: controls and reports ---
  // The track selections as records, also re-applied by applyModifiers; the property
  // setters above build the record from the script's map.
  void setSelectedAudioTrackCriteria(const std::optional<SelectedTrackCriteria>& criteria);
  void setSelectedTextTrackCriteria(const std::optional<SelectedTrackCriteria>& criteria);
  bool isMuted() const {
    return _muted;
  }
  // The item became ready: replays the pending seek and the start position, sends
  // onVideoLoad once per source, attaches the item notifications and applies the modifiers.
  void handleReadyToPlay();
  // The item failed: withdraws the player from the now-playing information, sends
  // onVideoError.
  void handlePlaybackFailed();
  // Sends onVideoProgress; `didEnd` reports the item's duration as the position.
  void sendProgressUpdate(bool didEnd = false);
  // Sends onVideoError with `error` (the payload's "error"); with no listener to hear it,
  // the log prints it at error level with the view's tag instead.
  void reportError(const Value& error, bool withTarget = true);
  // A load, a seek or a fullscreen transition under way, or an item playing that has not
  // reached its end.
  bool canStillSendEvents() const override;

  // --- Remote commands (now-playing): the desktop's play, pause, seeks and volume ---
  // A remote play or pause is the view's paused state, as if the script had set `paused`:
  // the next applyModifiers keeps it, and the script hears the rate and playing state.
  void handleRemotePaused(bool paused) override;
  // A remote seek is a seek of the view: onVideoSeek, and after the end every report again.
  void handleRemoteSeek(double seconds) override;
  // A remote volume is the view's volume, as if the script had set `volume`: muted, the
  // view stays silent and unmuted plays at it; the script hears onVolumeChange.
  void handleRemoteVolume(float volume) override;

  // --- Presentation ---
  // Bare layer mode: a new layer for the player, sized to the view, in the view's layer.
  void usePlayerLayer();
  // The controller (made when absent); embedded in the view and the host controller only
  // in controls mode. Needs a player and an item.
  void usePlayerViewController();
  std::shared_ptr<RCTVideoPlayerViewController> createPlayerViewController(
      const std::shared_ptr<AVPlayer>& player);
  void removePlayerLayer();
  // Takes the controller out of the view and the host controller and lets it go.
  void removePlayerViewController();
  void layoutSubviews() override;

  // --- Fullscreen: the controller's dismissal, from its view disappearing or requested ---
  void videoPlayerViewControllerWillDismiss(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) override;
  void videoPlayerViewControllerDidDismiss(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) override;

  // --- Application state and audio route (notification handlers) ---
  void applicationWillResignActive(const Notification& notification);
  void applicationDidBecomeActive(const Notification& notification);
  void applicationDidEnterBackground(const Notification& notification);
  void applicationWillEnterForeground(const Notification& notification);
  void audioRouteChanged(const Notification& notification);

  // --- Buffering flag: every assignment stores and then sends onVideoBuffer ---
  bool isBuffering() const {
    return _isBuffering;
  }
  void setIsBuffering(bool isBuffering);

  // --- Observer handlers ---
  void handlePictureInPictureEnter() override;
  void handlePictureInPictureExit() override;
  void handleRestoreUserInterfaceForPictureInPictureStop() override;
  // The person's pause or play with the playback controls becomes the view's own paused
  // state, so that the next applyModifiers keeps it.
  void handleControlsPlayStateChoice(bool paused) override;
  // The person's choice in the track panel becomes the view's selection (by the option's
  // index; "disabled" for subtitles off), kept by later applyModifiers, and the script
  // hears the track lists again.
  void handleControlsMediaOptionChoice(
      const AVMediaCharacteristic& characteristic,
      const std::shared_ptr<AVMediaSelectionOption>& option) override;
  void handleTimeUpdate(CMTime time) override;
  void handleReadyForDisplay(const ReadyForDisplaySource& object,
                             const ObservedChange<bool>& change) override;
  void handleTimeMetadataChange(
      const std::vector<std::shared_ptr<AVMetadataItem>>& timedMetadata) override;
  void handlePlayerItemStatusChange(const std::shared_ptr<AVPlayerItem>& playerItem,
                                    const ObservedChange<AVPlayerItemStatus>& change) override;
  void handlePlaybackBufferKeyEmpty(const std::shared_ptr<AVPlayerItem>& playerItem,
                                    const ObservedChange<bool>& change) override;
  void handlePlaybackLikelyToKeepUp(const std::shared_ptr<AVPlayerItem>& playerItem,
                                    const ObservedChange<bool>& change) override;
  void handleTimeControlStatusChange(
      const std::shared_ptr<AVPlayer>& player,
      const ObservedChange<AVPlayerTimeControlStatus>& change) override;
  void handlePlaybackRateChange(const std::shared_ptr<AVPlayer>& player,
                                const ObservedChange<float>& change) override;
  void handleVolumeChange(const std::shared_ptr<AVPlayer>& player,
                          const ObservedChange<float>& change) override;
  void handleExternalPlaybackActiveChange(const std::shared_ptr<AVPlayer>& player,
                                          const ObservedChange<bool>& change) override;
  void handleViewControllerOverlayViewFrameChange(const std::shared_ptr<UIView>& overlayView,
                                                  const ObservedChange<CGRect>& change) override;
  void handleTracksChange(
      const std::shared_ptr<AVPlayerItem>& playerItem,
      const ObservedChange<std::vector<std::shared_ptr<AVPlayerItemTrack>>>& change) override;
  void handleLegibleOutput(
      const std::vector<std::shared_ptr<NSAttributedString>>& strings) override;
  void handleDidFailToFinishPlaying(const Notification* notification) override;
  void handlePlaybackStalled(const Notification* notification) override;
  void handlePlayerItemDidReachEnd(const Notification* notification) override;
  void handleAVPlayerAccess(const Notification* notification) override;

  // --- State (main queue only; read by every concern of the view and by the tests) ---
  std::shared_ptr<AVPlayer> _player;
  std::shared_ptr<AVPlayerItem> _playerItem;
  std::optional<VideoSource> _source;
  std::shared_ptr<AVPlayerLayer> _playerLayer;
  std::optional<std::vector<Chapter>> _chapters;
  std::shared_ptr<RCTVideoPlayerViewController> _playerViewController;
  bool _videoLoadStarted = false;
  bool _pendingSeek = false;
  float _pendingSeekTime = 0;
  // The item played to its end and does not repeat: it sends nothing more until a seek or a
  // new source.
  bool _playedToEnd = false;
  // Seeks sent to the player whose completion has not yet run or been dropped.
  int _seeksUnderWay = 0;
  // The rate the script heard last (onPlaybackRateChange, or the rate of a new player).
  float _reportedRate = 0.0F;
  // The last subtitle text sent was a line on screen: the next empty delivery takes it away.
  bool _subtitleTextShown = false;
  // getCurrentPosition queries that wait for the item of the load under way.
  std::vector<std::pair<PromiseResolve, PromiseReject>> _positionQueries;
  bool _controls = false;
  std::string _audioOutput = "speaker";
  float _volume = 1.0f;
  float _rate = 1.0f;
  std::optional<float> _maxBitRate;
  bool _automaticallyWaitsToMinimizeStalling = true;
  bool _muted = false;
  bool _paused = false;
  bool _repeat = false;
  bool _isPlaying = false;
  bool _allowsExternalPlayback = true;
  std::optional<std::vector<TextTrack>> _textTracks;
  std::optional<SelectedTrackCriteria> _selectedTextTrackCriteria;
  std::optional<SelectedTrackCriteria> _selectedAudioTrackCriteria;
  bool _playbackStalled = false;
  bool _playInBackground = false;
  bool _preventsDisplaySleepDuringVideoPlayback = true;
  float _preferredForwardBufferDuration = 0;
  bool _playWhenInactive = false;
  std::optional<std::string> _ignoreSilentSwitch = "inherit";
  std::optional<std::string> _mixWithOthers = "inherit";
  std::optional<std::string> _resizeMode = "cover";
  bool _fullscreenAutorotate = true;
  std::optional<std::string> _fullscreenOrientation = "all";
  bool _fullscreenPlayerPresented = false;
  bool _fullscreenUncontrolPlayerPresented = false;
  std::optional<std::string> _filterName;
  bool _filterEnabled = false;
  std::shared_ptr<UIViewController> _presentingViewController;
  double _startPosition = -1;
  bool _showNotificationControls = false;
  bool _pictureInPictureEnabled = false;
  const std::string instanceId;
  std::shared_ptr<RCTPlayerObserver> _playerObserver;
  bool isSetSourceOngoing = false;
  OptionalValue nextSource;

  // Kept for the setters whose effects come with later operations; read by them.
  float _progressUpdateInterval = 250;
  std::optional<std::string> _adTagUrl;
  OptionalValue _subtitleStyle;
  // The loss of the active state paused the player; the return resumes it unless the
  // script paused since.
  bool _pausedForResignActive = false;
  // WillDismiss went out for the current fullscreen presentation; a second arrival of the
  // controller's dismissal (script request, then its view disappearing) sends it no more.
  bool _fullscreenWillDismissSent = false;
  // A dismissal the script asked for is under way: its DidDismiss is still to come.
  bool _fullscreenDismissing = false;

 private:
  struct PrivateTag {};

 public:
  // Use make(); public only so that std::make_shared can reach it.
  explicit RCTVideo(PrivateTag);

 private:
  // The identity under which the view registers with the notification center: its most
  // derived address, the one the observer also uses.
  const void* notificationObserver() const {
    return dynamic_cast<const void*>(this);
  }
  void subscribeToNotifications();
  // setSrc without forgetting the pending seek: a waiting source applied later starts here.
  void startSource(const OptionalValue& source);
  void sendBufferingEvent();
  // Sends onVideoPlaybackStateChanged when `status` is a settled state other than the one
  // last reported.
  void reportPlayingState(AVPlayerTimeControlStatus status);
  // configureAudio with the view's policies and output; a policy the script cleared
  // leaves the session as it is.
  void configureAudioSession();
  std::weak_ptr<RCTVideo> weakVideo() {
    return std::static_pointer_cast<RCTVideo>(shared_from_this());
  }
  // Fullscreen steps: the controller to present from, presenting, dismissing.
  std::shared_ptr<UIViewController> findPresentingViewController();
  void presentFullscreenPlayer();
  void dismissFullscreenPlayer();

  bool _isBuffering = false;
#define RCT_VIDEO_EVENT_FIELD(name, Name) EventCallback _##name;
  RCT_VIDEO_EVENTS(RCT_VIDEO_EVENT_FIELD)
#undef RCT_VIDEO_EVENT_FIELD
  EventCallback _onClick;
};
