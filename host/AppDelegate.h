#pragma once

#include <memory>
#include <optional>

#include "host/BundleWatcher.h"
#include "platform/Foundation/NSURL.h"
#include "runtime/ScriptAppDelegate.h"

// The application delegate: starts the script runtime with the module "KavriApp", empty
// initial properties and the bundle "main.jsbundle" of the main bundle (or the one given on
// the command line), with the media engine the command line chose; with --watch, runs the
// bundle again whenever its file changes.
class AppDelegate : public ScriptAppDelegate {
 public:
  static constexpr const char* kModuleName = "KavriApp";

  bool applicationDidFinishLaunchingWithOptions(
      UIApplication& application, const UIApplicationLaunchOptions& launchOptions) override;
  // Stops watching the bundle, then tears the script's elements down.
  void applicationWillTerminate(UIApplication& application) override;
  // Whichever runtime asks, the answer is getBundleURL().
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime& runtime) override;
  // The resource "main" with extension "jsbundle" of the main bundle; absent when missing.
  std::optional<NSURL> getBundleURL() const;

 protected:
  // The JavaScript engine; the application ends with the status it finishes with.
  std::unique_ptr<ScriptEngine> makeScriptEngine() override;

 private:
  // Installs the media engine that the command line chose; false (after saying why) when
  // it cannot.
  static bool installMediaEngine();
  // kavri-app --watch: the bundle runs again (reloadBundle) each time its file changes.
  bool watchBundle();

  std::unique_ptr<BundleWatcher> watcher_;
};
