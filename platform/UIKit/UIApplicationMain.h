#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/UIKit/UIApplicationDelegate.h"
#include "platform/UIKit/UISceneDelegate.h"
#include "platform/UIKit/UIScreenDisplay.h"

// Classes looked up by name, as the system finds the delegate classes that the
// application names. Register at program load with the macros below.
void UIKitRegisterApplicationDelegateClass(
    const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()> make);
void UIKitRegisterSceneDelegateClass(const std::string& name,
                                     std::function<std::shared_ptr<UISceneDelegate>()> make);

#define UIKIT_REGISTER_APPLICATION_DELEGATE(Class)                                           \
  static const bool Class##ApplicationDelegateRegistered = [] {                              \
    UIKitRegisterApplicationDelegateClass(#Class, [] { return std::make_shared<Class>(); }); \
    return true;                                                                             \
  }()
// The scene configuration of the application: the window scene the system connects has
// a delegate of this class.
#define UIKIT_REGISTER_SCENE_DELEGATE(Class)                                           \
  static const bool Class##SceneDelegateRegistered = [] {                              \
    UIKitRegisterSceneDelegateClass(#Class, [] { return std::make_shared<Class>(); }); \
    return true;                                                                       \
  }()

// Runs the application: makes the main run loop (real clock), the application's delegate
// of class `delegateClassName`, and then, on the main queue: the launch callback; one
// window scene with the main screen's bounds, connected with a delegate of the registered
// scene delegate class; the active state with its notification. It returns when nothing
// is left to do (no job or timer is pending on the main queue) or when the process is
// asked to end (SIGINT, SIGTERM), after the application resigns active and enters the
// background, and then terminates: the delegate hears applicationWillTerminate and
// UIApplicationWillTerminateNotification is posted. Answers 0, the status given to
// UIApplicationTerminate, 128 plus the signal's number for SIGINT and SIGTERM, or 1 when the
// delegate class is unknown or launching failed. `principalClassName` must be absent (the
// application class itself).
//
// With a screen display (UIApplicationSetScreenDisplay), the main screen takes the display's
// size before the launch, the key window is rendered into the display whenever the render
// server asks (after a layout pass), and what a person does with the window drives the
// application: presses go to sendPress; losing the focus makes the application inactive and
// regaining it active again; iconifying the window sends it to the background and restoring
// it brings it back to active; closing the window terminates it with 0; a new size of the
// window becomes the main screen's and the key window's. While the window is shown, and while
// the desktop's media controls hold the application's name on the bus, input can still come:
// each keeps the application running (an activity).
//
// The application ends early when UIApplicationTerminate is called; UIApplicationMain then
// returns the status given there.
int UIApplicationMain(int argc, char* argv[], const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName);

// Asks the running UIApplicationMain to return `status`: the loop stops after the job that
// asked (later requests keep the first status). Safe from any thread.
void UIApplicationTerminate(int status);

// The display the next UIApplicationMain shows the screen on (real clock only); null for none.
void UIApplicationSetScreenDisplay(std::shared_ptr<UIScreenDisplay> display);

// Chooses the clock of the next UIApplicationMain. With the virtual clock the main queue
// runs on a single-threaded loop whose time jumps from one timer to the next, so a run with
// the simulated engine is deterministic and takes no real time; the application then ends
// when no job or timer is left. Call before UIApplicationMain.
void UIApplicationSetVirtualClock(bool virtualClock);
