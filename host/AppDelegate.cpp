/*
 * Turns the command line's options into a running script application. Launch goes in a fixed
 * order: media engine, module name and properties, the base class's launch, then the bundle watch,
 * and a failed step makes launch return false. The same options choose which bundle is run and
 * what happens when a script ends.
 */
#include "host/AppDelegate.h"

#include <cstdio>

#include "host/BundleWatcher.h"
#include "host/KavriAppOptions.h"
#include "platform/Foundation/NSBundle.h"
#include "platform/UIKit/UIApplicationMain.h"
#include "platform/engine/sim/SimCatalog.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "runtime/JscEngine.h"

UIKIT_REGISTER_APPLICATION_DELEGATE(AppDelegate);

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication& application, const UIApplicationLaunchOptions& launchOptions) {
  // Comes first so that a catalog that cannot be loaded stops the launch before the base class's
  // launch runs.
  if (!installMediaEngine()) return false;
  const auto& options = KavriAppOptions::current();
  setModuleName(options.moduleName.value_or(kModuleName));
  setInitialProps(options.initialProps);
  if (!ScriptAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions)) {
    return false;
  }
  // Has to follow the base launch: watchBundle() asks runtime() for the bundle's URL and fails
  // when there is no runtime.
  if (options.watch) return watchBundle();
  return true;
}

bool AppDelegate::watchBundle() {
  const auto url = runtime() ? runtime()->bundleURL() : std::nullopt;
  if (!url || !url->isFileURL()) {
    std::fprintf(stderr, "kavri-app: --watch needs a bundle that is a file\n");
    return false;
  }
  // The callback holds the delegate weakly, so it does not keep it alive; a change reported after
  // the delegate is gone does nothing.
  std::weak_ptr<AppDelegate> weak = std::static_pointer_cast<AppDelegate>(shared_from_this());
  if (auto problem = BundleWatcher::start(
          url->path(),
          [weak] {
            if (auto self = weak.lock()) self->reloadBundle();
          },
          watcher_)) {
    std::fprintf(stderr, "kavri-app: --watch: %s\n", problem->c_str());
    return false;
  }
  // The text goes in as an argument, so a percent sign in the path is not read as a format.
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@",
             "Watching " + url->path() + ": the script runs again when it changes");
  return true;
}

void AppDelegate::applicationWillTerminate(UIApplication& application) {
  // Goes first so that no file change asks for a reload during the teardown.
  watcher_.reset();
  ScriptAppDelegate::applicationWillTerminate(application);
}

std::optional<NSURL> AppDelegate::bundleURLForRuntime(ScriptRuntime&) {
  if (const auto& path = KavriAppOptions::current().bundlePath)
    return NSURL::fileURLWithPath(*path);
  return getBundleURL();
}

std::unique_ptr<ScriptEngine> AppDelegate::makeScriptEngine() {
  if (!KavriAppOptions::current().watch) {
    return std::make_unique<JscEngine>(ConsoleWriter(), UIApplicationTerminate);
  }
  // While the bundle is watched, the end of a run (an error in it included) waits for the
  // next change instead of ending the application.
  return std::make_unique<JscEngine>(ConsoleWriter(), [](int status) {
    // For example, status 0 is logged as Info and status 2 as a Warning.
    runtimeLog(status == 0 ? LogLevel::Info : LogLevel::Warning, __FILE__, __LINE__, "%@",
               "The script ended with status " + std::to_string(status) +
                   "; it runs again when the bundle changes");
  });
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
