// Fullscreen and picture in picture. Main queue only.
//
// Requested fullscreen (the `fullscreen` property and command):
//
//   inline ──setFullscreen(true)──▶ presenting ──presentation done──▶ presented
//     ▲       WillPresent             (_presentingViewController)       DidPresent
//     │ (_fullscreenPlayerPresented) └──── DidDismiss: markers cleared, controller dropped, ◀──
//     setFullscreen(false) or the
//           inline presentation rebuilt by applyModifiers         controller's view disappearing
//                                                                 (WillDismiss)
//
// Uncontrolled fullscreen (the embedded controller filling the window on its own) is read
// from the frame of the controller's content overlay view and tracked apart, in
// _fullscreenUncontrolPlayerPresented; overlay changes during a requested presentation are
// that presentation's and do not count.
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/Features/RCTVideoLog.h"
#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/Foundation/Diagnostics.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIWindow.h"

std::shared_ptr<UIViewController> RCTVideo::findPresentingViewController() {
  if (auto controller = traverseResponderChainForUIViewController()) return controller;
  auto window = UIApplication::sharedApplication().keyWindowOfConnectedScenes();
  if (!window) return nullptr;
  auto root = window->rootViewController();
  if (root && !root->childViewControllers().empty()) return root->childViewControllers().back();
  return root;
}

void RCTVideo::setFullscreen(bool fullscreen) {
  assertMainQueue();
  if (fullscreen) {
    presentFullscreenPlayer();
  } else {
    dismissFullscreenPlayer();
  }
}

void RCTVideo::presentFullscreenPlayer() {
  if (_fullscreenPlayerPresented ||
      (_presentingViewController && _presentingViewController->presentedViewController()) ||
      !_player) {
    return;
  }
  if (!_playerViewController) usePlayerViewController();
  if (_playerViewController) {
    _playerViewController->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
  }
  auto presenter = findPresentingViewController();
  if (!presenter) return;
  // The presenter shows another element's fullscreen player: it cannot present this one, so
  // nothing is announced (a WillPresent would never be followed by DidPresent, and the
  // element could not leave a fullscreen it never reached).
  if (presenter->presentedViewController() ||
      (_playerViewController && _playerViewController->presentingViewController())) {
    return;
  }
  _presentingViewController = presenter;
  if (_onVideoFullscreenPlayerWillPresent) {
    _onVideoFullscreenPlayerWillPresent(Value{{"target", viewTagValue()}});
  }
  if (!_playerViewController) return;
  if (_controls) _playerViewController->removeFromParentViewController();
  std::weak_ptr<RCTVideo> weakSelf = std::static_pointer_cast<RCTVideo>(shared_from_this());
  auto controller = _playerViewController;
  presenter->presentViewController(controller, true, [weakSelf, controller] {
    auto self = weakSelf.lock();
    if (!self) return;
    controller->setShowsPlaybackControls(true);
    self->_fullscreenPlayerPresented = true;
    controller->autorotate = self->_fullscreenAutorotate;
    if (self->_onVideoFullscreenPlayerDidPresent) {
      self->_onVideoFullscreenPlayerDidPresent(Value{{"target", self->viewTagValue()}});
    }
  });
}

void RCTVideo::dismissFullscreenPlayer() {
  if (!_fullscreenPlayerPresented || !_playerViewController) return;
  auto controller = std::static_pointer_cast<AVPlayerViewController>(_playerViewController);
  videoPlayerViewControllerWillDismiss(controller);
  if (_presentingViewController) {
    _fullscreenDismissing = true;
    std::weak_ptr<RCTVideo> weakSelf = std::static_pointer_cast<RCTVideo>(shared_from_this());
    _presentingViewController->dismissViewControllerAnimated(true, [weakSelf, controller] {
      auto self = weakSelf.lock();
      if (!self) return;
      self->_fullscreenDismissing = false;
      self->videoPlayerViewControllerDidDismiss(controller);
    });
  }
  setControls(_controls);
}

void RCTVideo::videoPlayerViewControllerWillDismiss(
    const std::shared_ptr<AVPlayerViewController>& playerViewController) {
  assertMainQueue();
  if (!_playerViewController || _playerViewController != playerViewController ||
      !_fullscreenPlayerPresented || !_onVideoFullscreenPlayerWillDismiss ||
      _fullscreenWillDismissSent) {
    return;
  }
  _fullscreenWillDismissSent = true;
  if (_playerObserver) _playerObserver->removePlayerViewControllerObservers();
  _onVideoFullscreenPlayerWillDismiss(Value{{"target", viewTagValue()}});
}

void RCTVideo::videoPlayerViewControllerDidDismiss(
    const std::shared_ptr<AVPlayerViewController>& playerViewController) {
  assertMainQueue();
  if (_playerViewController != playerViewController || !_fullscreenPlayerPresented) return;
  _fullscreenPlayerPresented = false;
  _fullscreenWillDismissSent = false;
  _fullscreenDismissing = false;
  _presentingViewController.reset();
  // The inline presentation is rebuilt in the mode the view has now, which may have changed
  // while fullscreen.
  removePlayerViewController();
  if (_controls) removePlayerLayer();
  applyModifiers();
  if (_onVideoFullscreenPlayerDidDismiss) {
    _onVideoFullscreenPlayerDidDismiss(Value{{"target", viewTagValue()}});
  }
}

void RCTVideo::setFullscreenAutorotate(bool autorotate) {
  assertMainQueue();
  _fullscreenAutorotate = autorotate;
  if (_fullscreenPlayerPresented && _playerViewController) {
    _playerViewController->autorotate = autorotate;
  }
}

void RCTVideo::setFullscreenOrientation(const std::optional<std::string>& orientation) {
  assertMainQueue();
  _fullscreenOrientation = orientation;
  if (_fullscreenPlayerPresented && _playerViewController) {
    _playerViewController->preferredOrientation = orientation;
  }
}

void RCTVideo::handleViewControllerOverlayViewFrameChange(const std::shared_ptr<UIView>&,
                                                          const ObservedChange<CGRect>& change) {
  assertMainQueue();
  if (!change.oldValue || !change.newValue) return;
  auto window = UIApplication::sharedApplication().keyWindowOfConnectedScenes();
  if (!window) return;
  const CGRect oldFrame = *change.oldValue;
  const CGRect newFrame = *change.newValue;
  if (oldFrame == newFrame) return;
  const Value target{{"target", viewTagValue()}};
  // While a requested presentation is under way or shown, the controller fills the window
  // because of it, and that presentation sends its own events: counting it here as well
  // would send a second WillPresent/DidPresent pair and leave the flag set after it ends.
  const bool requested = _presentingViewController != nullptr || _fullscreenPlayerPresented;
  if (newFrame == window->bounds()) {
    RCTVideoLog::log("Kavri:in fullscreen", __FILE__, __LINE__);
    if (!requested && !_fullscreenUncontrolPlayerPresented) {
      _fullscreenUncontrolPlayerPresented = true;
      if (_onVideoFullscreenPlayerWillPresent) _onVideoFullscreenPlayerWillPresent(target);
      if (_onVideoFullscreenPlayerDidPresent) _onVideoFullscreenPlayerDidPresent(target);
    }
  } else {
    NSLog("not fullscreen");
    if (!requested && _fullscreenUncontrolPlayerPresented) {
      _fullscreenUncontrolPlayerPresented = false;
      if (_onVideoFullscreenPlayerWillDismiss) _onVideoFullscreenPlayerWillDismiss(target);
      if (_onVideoFullscreenPlayerDidDismiss) _onVideoFullscreenPlayerDidDismiss(target);
    }
  }
  if (auto host = hostViewController()) {
    if (auto hostView = host->viewIfLoaded()) {
      hostView->setFrame(window->bounds());
      hostView->setNeedsLayout();
    }
  }
}

// Picture in picture is not available on this platform: both are accepted, no effect.
void RCTVideo::setPictureInPicture(bool /*pictureInPicture*/) {}
void RCTVideo::setRestoreUserInterfaceForPIPStopCompletionHandler(bool /*restore*/) {}

void RCTVideo::handlePictureInPictureEnter() {
  assertMainQueue();
  if (_onPictureInPictureStatusChanged) _onPictureInPictureStatusChanged(Value{{"isActive", true}});
}

void RCTVideo::handlePictureInPictureExit() {
  assertMainQueue();
  if (_onPictureInPictureStatusChanged) {
    _onPictureInPictureStatusChanged(Value{{"isActive", false}});
  }
  if (_playInBackground &&
      UIApplication::sharedApplication().applicationState() == UIApplicationState::Background) {
    if (_playerLayer) _playerLayer->setPlayer(nullptr);
    if (_playerViewController) _playerViewController->setPlayer(nullptr);
    if (_player) _player->play();
  }
}

void RCTVideo::handleRestoreUserInterfaceForPictureInPictureStop() {
  assertMainQueue();
  if (_onRestoreUserInterfaceForPictureInPictureStop) {
    _onRestoreUserInterfaceForPictureInPictureStop(Value::object());
  }
}
