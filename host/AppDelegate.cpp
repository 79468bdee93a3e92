#include "host/AppDelegate.h"

#include <cstdio>

#include "host/KavriAppOptions.h"
#include "platform/Foundation/NSBundle.h"
#include "platform/UIKit/UIApplicationMain.h"
#include "platform/engine/sim/SimCatalog.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "runtime/JscEngine.h"

UIKIT_REGISTER_APPLICATION_DELEGATE(AppDelegate);

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication& application, const UIApplicationLaunchOptions& launchOptions) {
  if (!installMediaEngine()) return false;
  setModuleName(kModuleName);
  setInitialProps(KavriAppOptions::current().initialProps);
  return ScriptAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
}

std::optional<NSURL> AppDelegate::bundleURLForRuntime(ScriptRuntime&) {
  if (const auto& path = KavriAppOptions::current().bundlePath)
    return NSURL::fileURLWithPath(*path);
  return getBundleURL();
}

std::unique_ptr<ScriptEngine> AppDelegate::makeScriptEngine() {
  return std::make_unique<JscEngine>(ConsoleWriter(), UIApplicationTerminate,
                                     KavriAppOptions::current().logLevel);
}

bool AppDelegate::installMediaEngine() {
  const auto& options = KavriAppOptions::current();
  if (options.engine != KavriAppOptions::Engine::Simulated) return true;
  auto engine = SimulatedEngine::install();
  if (auto problem = SimCatalog::loadFile(*engine, *options.catalogPath)) {
    std::fprintf(stderr, "kavri-app: %s\n", problem->c_str());
    return false;
  }
  return true;
}

std::optional<NSURL> AppDelegate::getBundleURL() const {
  return NSBundle::mainBundle().URLForResource("main", "jsbundle");
}
