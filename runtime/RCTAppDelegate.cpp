/*
 * Launches the application on the main queue: it gets a runtime, puts a root view in a visible
 * window, registers that view for a tag, and then loads the bundle and starts the module under the
 * tag. The order matters, since the module can only be started once its bundle has run and its
 * root is known.
 */
#include "runtime/RCTAppDelegate.h"

#include "platform/Foundation/Diagnostics.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/RunLoop.h"
#include "runtime/RCTLogLine.h"
#include "runtime/RCTRootView.h"

namespace {
// The application's log without a script engine: one system-log line per message.
void systemLogFunction(RCTLogLevel level, const char*, unsigned, const char* format,
                       const std::string& argument) {
  NSLog(RCTLogLine(level, format, argument));
}
}  // namespace

bool RCTAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                              const UIApplicationLaunchOptions&) {
  assertMainQueue();
  // An engine may install its own console as the log; otherwise the system log takes it.
  auto engine = bridge_ ? nullptr : makeScriptEngine();
  // Checked after the engine is made, so a log function the engine installed is kept.
  if (!RCTGetLogFunction()) RCTSetLogFunction(systemLogFunction);
  // A runtime that exists already is reused, and no second engine is made for it.
  if (!bridge_) bridge_ = RCTScriptRuntime::make(shared_from_this(), std::move(engine));
  const Value props = initialProps_.value_or(Value::object());
  auto rootView =
      std::make_shared<RCTRootView>(bridge_, moduleName_, props, UIScreen::mainScreen().bounds());
  auto rootViewController = std::make_shared<UIViewController>();
  rootViewController->setView(rootView);
  window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window_->setRootViewController(rootViewController);
  window_->makeKeyAndVisible();
  const RCTViewTag rootTag = bridge_->registerRootView(rootView, rootViewController);

  RCTRuntimeLog(RCTLogLevel::Info, __FILE__, __LINE__, "%@",
                "Running \"" + moduleName_ + "\" with " + props.dump());
  // False covers a missing or unreadable bundle, an absent engine and a failed evaluation; the
  // engine, if there is one, hears of it instead of being started.
  if (bridge_->loadBundle()) {
    bridge_->engine()->runApplication(moduleName_, props.dump(), rootTag);
  } else if (bridge_->hasEngine()) {
    bridge_->engine()->bundleNotLoaded();
  }
  return true;
}
