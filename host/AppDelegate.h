#pragma once

#include <optional>

#include "platform/Foundation/NSURL.h"
#include "runtime/ScriptAppDelegate.h"

// The application delegate: starts the script runtime with the module "KavriApp", empty
// initial properties and the bundle "main.jsbundle" of the main bundle (or the one given on
// the command line), with the media engine the command line chose. No state of its own.
class AppDelegate : public ScriptAppDelegate {
 public:
  static constexpr const char* kModuleName = "KavriApp";

  bool applicationDidFinishLaunchingWithOptions(
      UIApplication& application, const UIApplicationLaunchOptions& launchOptions) override;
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
};
