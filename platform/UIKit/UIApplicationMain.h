#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/UIKit/UIApplicationDelegate.h"
#include "platform/UIKit/UISceneDelegate.h"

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
// background. Answers 0, or 1 when the delegate class is unknown or launching failed.
// `principalClassName` must be absent (the application class itself).
//
// The application ends early when UIApplicationTerminate is called; UIApplicationMain then
// returns the status given there.
int UIApplicationMain(int argc, char* argv[], const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName);

// Asks the running UIApplicationMain to return `status`: the loop stops after the job that
// asked (later requests keep the first status). Safe from any thread.
void UIApplicationTerminate(int status);

// Chooses the clock of the next UIApplicationMain. With the virtual clock the main queue
// runs on a single-threaded loop whose time jumps from one timer to the next, so a run with
// the simulated engine is deterministic and takes no real time; the application then ends
// when no job or timer is left. Call before UIApplicationMain.
void UIApplicationSetVirtualClock(bool virtualClock);
