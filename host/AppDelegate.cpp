#include "host/AppDelegate.h"

#include "platform/Foundation/NSBundle.h"
#include "platform/UIKit/UIApplicationMain.h"

UIKIT_REGISTER_APPLICATION_DELEGATE(AppDelegate);

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication& application, const UIApplicationLaunchOptions& launchOptions) {
  setModuleName(kModuleName);
  setInitialProps(Value::object());
  return RCTAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
}

std::optional<NSURL> AppDelegate::sourceURLForBridge(RCTBridge&) {
  return getBundleURL();
}

std::optional<NSURL> AppDelegate::getBundleURL() const {
  return NSBundle::mainBundle().URLForResource("main", "jsbundle");
}
