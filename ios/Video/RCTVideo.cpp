#include "ios/Video/RCTVideo.h"

#include "ios/Video/Features/KavriManager.h"
#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/Foundation/NSUUID.h"
#include "platform/UIKit/UIApplication.h"

std::shared_ptr<RCTVideo> RCTVideo::make() {
  assertMainQueue();
  auto view = std::make_shared<RCTVideo>(PrivateTag{});
  // Last step of creation: the observer reports to the view, which it holds weakly.
  view->_playerObserver->setHandlers(view);
  return view;
}

RCTVideo::RCTVideo(PrivateTag)
    : UIView(CGRectMake(0, 0, 100, 100)),
      instanceId(NSUUID::UUID().UUIDString()),
      _playerObserver(std::make_shared<RCTPlayerObserver>()) {
  KavriManager::shared().registerView(this);
  subscribeToNotifications();
}

void RCTVideo::subscribeToNotifications() {
  // Each handler runs synchronously inside the post, on the main queue; the registrations
  // end at teardown or destruction, so `this` is never reached after either.
  auto& center = NotificationCenter::defaultCenter();
  const void* observer = notificationObserver();
  center.addObserver(observer, UIApplicationWillResignActiveNotification, nullptr,
                     [this](const Notification& n) { applicationWillResignActive(n); });
  center.addObserver(observer, UIApplicationDidBecomeActiveNotification, nullptr,
                     [this](const Notification& n) { applicationDidBecomeActive(n); });
  center.addObserver(observer, UIApplicationDidEnterBackgroundNotification, nullptr,
                     [this](const Notification& n) { applicationDidEnterBackground(n); });
  center.addObserver(observer, UIApplicationWillEnterForegroundNotification, nullptr,
                     [this](const Notification& n) { applicationWillEnterForeground(n); });
  center.addObserver(observer, AVAudioSessionRouteChangeNotification, nullptr,
                     [this](const Notification& n) { audioRouteChanged(n); });
}

void RCTVideo::removeFromSuperview() {
  assertMainQueue();
  // A load in progress must not create a player or play once the view is torn down.
  endSourceLoad();
  // Taking the item away makes the picture unready: no news for a script that let the
  // element go.
  _playerObserver->setPlayerLayer(nullptr);
  _playerObserver->setPlayerViewController(nullptr);
  if (_player) {
    _player->replaceCurrentItemWithPlayerItem(nullptr);
    _player->pause();
    NowPlayingInfoCenterManager::shared()->removePlayer(_player);
  }
  _playerItem.reset();
  _source.reset();
  _chapters.reset();
  _textTracks.reset();
  _selectedTextTrackCriteria.reset();
  _selectedAudioTrackCriteria.reset();
  _presentingViewController.reset();
  KavriManager::shared().onInstanceRemoved(instanceId, _player ? std::any(_player) : std::any());
  _player.reset();
  _playerObserver->clearPlayer();
  removePlayerLayer();
  auto controller = _playerViewController;
  removePlayerViewController();
  // A fullscreen player does not outlive its element: once the element is gone nothing
  // could dismiss it, and it would cover the screen. The controller no longer reaches
  // this view, so its dismissal sends no event.
  if (auto presenting = controller ? controller->presentingViewController() : nullptr) {
    presenting->dismissViewControllerAnimated(false, nullptr);
  }
  _fullscreenPlayerPresented = false;
  _fullscreenDismissing = false;
  NotificationCenter::defaultCenter().removeObserver(notificationObserver());
  UIView::removeFromSuperview();
}

RCTVideo::~RCTVideo() {
  NotificationCenter::defaultCenter().removeObserver(notificationObserver());
  removePlayerLayer();
  _playerObserver->clearPlayer();
  if (_player) NowPlayingInfoCenterManager::shared()->removePlayer(_player);
  KavriManager::shared().unregisterView(this);
}

void RCTVideo::setIsBuffering(bool isBuffering) {
  _isBuffering = isBuffering;
  sendBufferingEvent();
}

void RCTVideo::sendBufferingEvent() {
  if (_onVideoBuffer) {
    _onVideoBuffer(Value{{"isBuffering", _isBuffering}, {"target", viewTagValue()}});
  }
}

void RCTVideo::handlePlaybackBufferKeyEmpty(const std::shared_ptr<AVPlayerItem>&,
                                            const ObservedChange<bool>&) {
  if (!_isBuffering) setIsBuffering(true);
}

void RCTVideo::handlePlaybackLikelyToKeepUp(const std::shared_ptr<AVPlayerItem>&,
                                            const ObservedChange<bool>&) {
  if (_isBuffering) setIsBuffering(false);
}

void RCTVideo::handleReadyForDisplay(const ReadyForDisplaySource&,
                                     const ObservedChange<bool>& change) {
  // A picture taken away (a new source in the controls) is not readiness: only a picture
  // that can be shown is reported.
  if (change.newValue && !*change.newValue) return;
  if (_isBuffering) setIsBuffering(false);
  if (_onReadyForDisplay) _onReadyForDisplay(Value{{"target", viewTagValue()}});
}
