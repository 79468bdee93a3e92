#pragma once

#include <memory>
#include <vector>

#include "platform/UIKit/UIApplicationDelegate.h"
#include "platform/UIKit/UIPressType.h"
#include "platform/UIKit/UIResponder.h"
#include "platform/UIKit/UIScene.h"

class UIWindow;

// The application's life-cycle notifications, posted by the system on the main queue with
// the application as sender.
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
// The application is about to end (closed, or told to end); the delegate hears
// applicationWillTerminate just before.
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
// A press of a remote's button reached the application (after the responders have had it);
// the user info holds the button's name (UIPressTypeName) under "type" and, as an int under
// "repeatCount", 0 for the first press of a hold and 1, 2, ... for the presses a button held
// down repeats.
inline constexpr const char* UIApplicationDidReceivePressNotification =
    "UIApplicationDidReceivePressNotification";
// The button was let go; the user info holds "type" and the "repeatCount" its hold reached.
inline constexpr const char* UIApplicationDidReceivePressEndNotification =
    "UIApplicationDidReceivePressEndNotification";

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };

// The one application object of the process. It holds its delegate and its connected
// scenes strongly. What the system does to it (connect a scene, change the state) is
// available as operations so that the host's start-up code and the tests can play the
// system's part. Used on the main queue only.
class UIApplication : public UIResponder {
 public:
  static UIApplication& sharedApplication();
  static std::shared_ptr<UIApplication> sharedApplicationPtr();

  const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Inactive until the system activates the application.
  UIApplicationState applicationState() const { return state_; }
  // Sets the state without any notification.
  void setApplicationState(UIApplicationState state) { state_ = state; }
  // The system moving the application to `state`, one step at a time along
  //   Active ◀──▶ Inactive ◀──▶ Background
  // and posting each step's notification on the default center with the application as
  // sender: WillResignActive (Active to Inactive) and WillEnterForeground (Background to
  // Inactive) while the old state is still in force, DidEnterBackground (to Background) and
  // DidBecomeActive (to Active) once the new one is. Moving to the current state posts
  // nothing.
  void transitionToState(UIApplicationState state);

  // The connected scenes, in the order they connected.
  const std::vector<std::shared_ptr<UIScene>>& connectedScenes() const { return scenes_; }
  // The key window among the windows of the connected window scenes (the last one found
  // when several qualify); null when none is key.
  std::shared_ptr<UIWindow> keyWindowOfConnectedScenes() const;
  // The system connecting a scene: it joins connectedScenes, then its delegate (if any)
  // hears sceneWillConnectToSession with a new session.
  void connectScene(const std::shared_ptr<UIScene>& scene,
                    const UISceneConnectionOptions& options = {});
  void disconnectScene(const std::shared_ptr<UIScene>& scene);

  // Remote-control events (the remote's play/pause and so on) reach the application
  // between a begin and an end; the calls are counted so that they can be checked.
  void beginReceivingRemoteControlEvents();
  void endReceivingRemoteControlEvents();
  bool isReceivingRemoteControlEvents() const { return receivingRemoteControlEvents_; }
  int remoteControlBeginCount() const { return remoteControlBeginCount_; }
  int remoteControlEndCount() const { return remoteControlEndCount_; }

  // The system delivering a press of the remote's button: to the focused responder, which
  // passes what it does not act on along the responder chain, then to the observers of
  // UIApplicationDidReceivePressNotification. The focused responder is the controller the
  // key window's root view controller presents (the last of a chain of presentations), or
  // else the last view of the key window, in drawing order, that can become focused, or else
  // the root view controller.
  // `repeatCount` counts the presses a button held down repeats (0 for the first).
  void sendPress(UIPressType type, int repeatCount = 0);
  // The button was let go after its hold reached `repeatCount`: the observers of
  // UIApplicationDidReceivePressEndNotification hear it (the responders act on presses only).
  void sendRelease(UIPressType type, int repeatCount = 0);

  // The delegate when it is a responder.
  std::shared_ptr<UIResponder> nextResponder() const override;

  // Puts the application back in its state at process start (no delegate, no scenes,
  // inactive, no remote-control reception); tests call it between cases.
  void reset();

 private:
  UIApplication() = default;
  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIApplicationState state_ = UIApplicationState::Inactive;
  std::vector<std::shared_ptr<UIScene>> scenes_;
  bool receivingRemoteControlEvents_ = false;
  int remoteControlBeginCount_ = 0;
  int remoteControlEndCount_ = 0;
};
