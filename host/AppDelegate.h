#pragma once

#include <optional>

#include "platform/Foundation/NSURL.h"
#include "runtime/RCTAppDelegate.h"

// The application delegate: starts the script runtime with the module "KavriApp", empty
// initial properties and the bundle "main.jsbundle" of the main bundle. No state of its own.
class AppDelegate : public RCTAppDelegate {
 public:
  static constexpr const char* kModuleName = "KavriApp";

  bool applicationDidFinishLaunchingWithOptions(
      UIApplication& application, const UIApplicationLaunchOptions& launchOptions) override;
  // Whichever runtime asks, the answer is getBundleURL().
  std::optional<NSURL> sourceURLForBridge(RCTBridge& bridge) override;
  // The resource "main" with extension "jsbundle" of the main bundle; absent when missing.
  std::optional<NSURL> getBundleURL() const;
};
