#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Foundation/NSURL.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationDelegate.h"
#include "platform/UIKit/UIResponder.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/core/Value.h"
#include "runtime/BundleRuntime.h"
#include "runtime/ScriptRuntimeDelegate.h"

// The application delegate of an application whose screens are a script. A subclass
// sets moduleName and initialProps, answers the bundle location, then calls this base's
// launch handling, which: makes the runtime instance (unless there is one), which asks for
// the bundle; makes the root view running the module with the initial properties (white
// background); puts it, as the view of a plain view controller, in a window the size of
// the main screen, kept in `window` and made key and visible; loads the bundle; logs that
// the module started. Main queue only. Made with std::make_shared.
class ScriptAppDelegate : public UIResponder,
                          public UIApplicationDelegate,
                          public ScriptRuntimeDelegate,
                          public std::enable_shared_from_this<ScriptAppDelegate> {
 public:
  bool applicationDidFinishLaunchingWithOptions(
      UIApplication& application, const UIApplicationLaunchOptions& launchOptions) override;

  // Runs the bundle again in the same window and root view: the last run's elements leave
  // the screen, its engine goes with its timers and listeners, a new engine reads the
  // bundle as it is now and starts the module with the same initial properties.
  void reloadBundle();

  // The application is ending: the script's elements leave the screen (torn down).
  void applicationWillTerminate(UIApplication& application) override;

  std::shared_ptr<UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
  const std::shared_ptr<BundleRuntime>& runtime() const { return runtime_; }
  const std::string& moduleName() const { return moduleName_; }
  void setModuleName(std::string name) { moduleName_ = std::move(name); }
  // Absent until set; the base passes an absent map on as an empty one.
  const OptionalValue& initialProps() const { return initialProps_; }
  void setInitialProps(OptionalValue props) { initialProps_ = std::move(props); }

 protected:
  // The engine that runs the bundle; none by default.
  virtual std::unique_ptr<ScriptEngine> makeScriptEngine() { return nullptr; }

 private:
  // Loads the bundle and starts the module in the root view, or tells the engine it could
  // not be read.
  void runBundle();

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<BundleRuntime> runtime_;
  std::string moduleName_;
  OptionalValue initialProps_;
  ViewTag rootViewTag_ = 0;
};
