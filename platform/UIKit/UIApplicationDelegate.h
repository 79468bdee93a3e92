#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

class UIApplication;
class UIWindow;

// What the system passes to the launch callback; empty for a normal launch.
using UIApplicationLaunchOptions = std::map<std::string, std::any>;

// The application's delegate; the system calls it on the main queue.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  // Called once, when launching is done; answers whether the launch succeeded.
  virtual bool applicationDidFinishLaunchingWithOptions(
      UIApplication& application, const UIApplicationLaunchOptions& launchOptions) = 0;
  // The application is about to end: after the last state change, before the process exits.
  virtual void applicationWillTerminate(UIApplication& /*application*/) {}
  // The delegate's window, when it keeps one.
  virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};
