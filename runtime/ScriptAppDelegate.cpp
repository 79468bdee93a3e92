#include "runtime/ScriptAppDelegate.h"

#include "platform/Foundation/Diagnostics.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/RunLoop.h"
#include "runtime/LogLine.h"
#include "runtime/RootView.h"

namespace {
// The application's log without a script engine: one system-log line per message.
void systemLogFunction(LogLevel level, const char*, unsigned, const char* format,
                       const std::string& argument) {
  NSLog(LogLine(level, format, argument));
}
}  // namespace

bool ScriptAppDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication&, const UIApplicationLaunchOptions&) {
  assertMainQueue();
  // An engine may install its own console as the log; otherwise the system log takes it.
  auto engine = runtime_ ? nullptr : makeScriptEngine();
  if (!logFunction()) setLogFunction(systemLogFunction);
  if (!runtime_) runtime_ = BundleRuntime::make(shared_from_this(), std::move(engine));
  const Value props = initialProps_.value_or(Value::object());
  auto rootView =
      std::make_shared<RootView>(runtime_, moduleName_, props, UIScreen::mainScreen().bounds());
  auto rootViewController = std::make_shared<UIViewController>();
  rootViewController->setView(rootView);
  window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window_->setRootViewController(rootViewController);
  window_->makeKeyAndVisible();
  rootViewTag_ = runtime_->registerRootView(rootView, rootViewController);
  runBundle();
  return true;
}

void ScriptAppDelegate::runBundle() {
  const Value props = initialProps_.value_or(Value::object());
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@",
             "Running \"" + moduleName_ + "\" with " + props.dump());
  if (runtime_->loadBundle()) {
    runtime_->engine()->runApplication(moduleName_, props.dump(), rootViewTag_);
  } else if (runtime_->hasEngine()) {
    runtime_->engine()->bundleNotLoaded();
  }
}

void ScriptAppDelegate::reloadBundle() {
  assertMainQueue();
  if (!runtime_) return;
  // The old run goes first, whole: its elements leave the screen (torn down as at the end
  // of the application), and its engine with every timer, listener and callback it held.
  const std::size_t removed = runtime_->viewCount();
  runtime_->removeAllViews();
  runtime_->replaceEngine(nullptr);
  runtime_->replaceEngine(makeScriptEngine());
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@",
             "Reloading the script bundle (" + std::to_string(removed) + " element" +
                 (removed == 1 ? "" : "s") + " of the last run removed)");
  runBundle();
}

void ScriptAppDelegate::applicationWillTerminate(UIApplication&) {
  assertMainQueue();
  if (runtime_) runtime_->removeAllViews();
}
