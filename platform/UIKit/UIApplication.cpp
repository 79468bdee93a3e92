/*
 * Keeps the process's single application object: its connected scenes, its state, and whether it
 * receives remote control events. State changes are walked one legal step at a time, with a
 * notification for each step. A key press is given to one responder found through the key window
 * and is then posted as a notification, while a release is only posted. A separate listener, held
 * outside the object, hears when remote control reception begins or ends.
 */
#include "platform/UIKit/UIApplication.h"

#include <algorithm>
#include <utility>

#include "platform/UIKit/UIApplicationRemoteControlReception.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/NotificationCenter.h"

namespace {
std::function<void(bool)>& remoteControlReceptionListener() {
  // Built at the first call, so the listener can be set from another file's static initialisation,
  // whatever the order.
  static std::function<void(bool)> listener;
  return listener;
}
}  // namespace

void UIApplicationSetRemoteControlReceptionListener(std::function<void(bool)> listener) {
  // Replaces any earlier listener; an empty function turns reporting off, since callers test it
  // before calling. One set while reception is already on is not told so until the next change.
  remoteControlReceptionListener() = std::move(listener);
}

UIApplication& UIApplication::sharedApplication() {
  return *sharedApplicationPtr();
}

std::shared_ptr<UIApplication> UIApplication::sharedApplicationPtr() {
  // Made once, never released: the application lives as long as the process.
  static const auto application = std::shared_ptr<UIApplication>(new UIApplication());
  return application;
}

void UIApplication::connectScene(const std::shared_ptr<UIScene>& scene,
                                 const UISceneConnectionOptions& options) {
  // Ignoring a scene already in the list keeps its delegate from hearing of the same connection
  // twice.
  if (!scene || std::find(scenes_.begin(), scenes_.end(), scene) != scenes_.end()) return;
  // Listed before the delegate is called, so a window the delegate makes key can already be found
  // by keyWindowOfConnectedScenes.
  scenes_.push_back(scene);
  if (auto delegate = scene->delegate()) {
    delegate->sceneWillConnectToSession(scene, std::make_shared<UISceneSession>(), options);
  }
}

std::shared_ptr<UIWindow> UIApplication::keyWindowOfConnectedScenes() const {
  std::shared_ptr<UIWindow> key;
  for (const auto& scene : scenes_) {
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
    if (!windowScene) continue;
    for (const auto& window : windowScene->windows()) {
      // No early exit: if several windows are key, the last one in scene and window order wins.
      // Scenes that are not window scenes are passed over, and the answer is null when no window
      // is key.
      if (window->isKeyWindow()) key = window;
    }
  }
  return key;
}

void UIApplication::disconnectScene(const std::shared_ptr<UIScene>& scene) {
  // Does nothing for a scene that is not connected. The delegate is not told.
  scenes_.erase(std::remove(scenes_.begin(), scenes_.end(), scene), scenes_.end());
}

void UIApplication::transitionToState(UIApplicationState state) {
  auto post = [](const char* name) {
    NotificationCenter::defaultCenter().post(name, sharedApplicationPtr(), {});
  };
  // Active and Background are reached from each other only through Inactive. Active to Background
  // posts WillResignActive, becomes Inactive, then becomes Background and posts
  // DidEnterBackground. Asking for the current state posts nothing.
  while (state_ != state) {
    switch (state_) {
      case UIApplicationState::Active:
        // "Will" notifications go out before the state changes and "did" notifications after it,
        // so observers of the former still see the old state.
        post(UIApplicationWillResignActiveNotification);
        state_ = UIApplicationState::Inactive;
        break;
      case UIApplicationState::Background:
        post(UIApplicationWillEnterForegroundNotification);
        state_ = UIApplicationState::Inactive;
        break;
      case UIApplicationState::Inactive:
        // The loop ends once Inactive is the goal, so here the target is Active or Background.
        state_ = state;
        post(state == UIApplicationState::Active ? UIApplicationDidBecomeActiveNotification
                                                 : UIApplicationDidEnterBackgroundNotification);
        break;
    }
  }
}

namespace {
// The last view of the tree under `view`, in drawing order, that can become focused.
std::shared_ptr<UIView> lastFocusableView(const std::shared_ptr<UIView>& view) {
  // A hidden view rules out its whole subtree, even subviews that could become focused.
  if (!view || view->isHidden()) return nullptr;
  const auto& subviews = view->subviews();
  // Searched from the last subview back, so what is drawn on top wins, and a subview is preferred
  // to the view containing it.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = lastFocusableView(*it)) return found;
  }
  return view->canBecomeFocused() ? view : nullptr;
}
}  // namespace

void UIApplication::sendPress(UIPressType type, int repeatCount) {
  std::shared_ptr<UIResponder> responder;
  if (auto window = keyWindowOfConnectedScenes()) {
    auto controller = window->rootViewController();
    // Follows the chain of presentations to the controller on top.
    while (controller && controller->presentedViewController()) {
      controller = controller->presentedViewController();
    }
    // A presented controller takes the press ahead of any view. Otherwise the last focusable view
    // in the window gets it, and failing that the root controller, which may be null.
    if (controller && controller != window->rootViewController()) {
      responder = controller;
    } else if (auto view = lastFocusableView(window)) {
      responder = view;
    } else {
      responder = controller;
    }
  }
  if (responder) responder->pressesBegan(type);
  // Posted after the responder has acted, and also when there was no key window or responder.
  NotificationCenter::defaultCenter().post(
      UIApplicationDidReceivePressNotification, sharedApplicationPtr(),
      {{"type", std::string(UIPressTypeName(type))}, {"repeatCount", repeatCount}});
}

void UIApplication::sendRelease(UIPressType type, int repeatCount) {
  NotificationCenter::defaultCenter().post(
      UIApplicationDidReceivePressEndNotification, sharedApplicationPtr(),
      {{"type", std::string(UIPressTypeName(type))}, {"repeatCount", repeatCount}});
}

void UIApplication::beginReceivingRemoteControlEvents() {
  receivingRemoteControlEvents_ = true;
  // Calls are counted but need not balance: two begins and one end leave reception off, with
  // counts of 2 and 1. The listener is called every time, even when the state stays the same.
  ++remoteControlBeginCount_;
  if (remoteControlReceptionListener()) remoteControlReceptionListener()(true);
}

void UIApplication::endReceivingRemoteControlEvents() {
  receivingRemoteControlEvents_ = false;
  ++remoteControlEndCount_;
  if (remoteControlReceptionListener()) remoteControlReceptionListener()(false);
}

std::shared_ptr<UIResponder> UIApplication::nextResponder() const {
  // Null when there is no delegate or when it is not a responder, which ends the chain here.
  return std::dynamic_pointer_cast<UIResponder>(delegate_);
}

void UIApplication::reset() {
  delegate_.reset();
  // Set directly rather than through transitionToState, so no notifications are posted.
  state_ = UIApplicationState::Inactive;
  scenes_.clear();
  // Reception ends with the rest; the system's side hears of it.
  const bool wasReceiving = std::exchange(receivingRemoteControlEvents_, false);
  if (wasReceiving && remoteControlReceptionListener()) remoteControlReceptionListener()(false);
  remoteControlBeginCount_ = 0;
  remoteControlEndCount_ = 0;
}
