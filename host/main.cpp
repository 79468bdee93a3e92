#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/AppDelegate.h"
#include "host/KavriAppOptions.h"
#include "platform/AVFoundation/DeferredMediaEngine.h"
#include "host/ScriptRuntime.h"
#include "platform/AVFoundation/MediaEngineModule.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/UIKit/UIApplicationMain.h"
#include "platform/screen/X11ScreenDisplay.h"
#include "platform/core/Dispatch.h"

namespace {
// Where the application keeps its files when --home is not given.
std::optional<std::string> defaultHome() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  return std::string(home) + "/.local/share/kavri-app";
}

// The real engine is a module beside the executable: libmpv, the FFmpeg libraries and
// libcurl, some 240 shared libraries, come with it. It is opened only when the application
// first needs it (a source, an export, an http(s) request), by a background job, so the
// script starts without waiting for it and a process that plays nothing never loads it.
bool installRealEngine(const KavriAppOptions& options) {
  std::error_code error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
  if (auto problem = MediaEngineModule::check(folder, "real")) {
    std::fprintf(stderr, "kavri-app: %s\n", problem->c_str());
    return false;
  }
  DeferredMediaEngine::install(
      "real",
      MediaEngineOptions{
          .window = options.window,
          .audio = options.audio,
          .untimed = options.untimed,
          .log =
              [](const std::string& line) {
                // The libraries log on threads of their own, and may still do so while the
                // application ends: a line that comes once the run loop is gone is dropped
                // by the dispatch.
                DispatchQueue::main().async([line] {
                  runtimeLog(LogLevel::Trace, __FILE__, __LINE__, "%@", line);
                });
              }},
      [folder] { return MediaEngineModule::load(folder, "real"); },
      [](const std::string& problem) {
        std::fprintf(stderr, "kavri-app: %s\n", problem.c_str());
        UIApplicationTerminate(1);
      });
  return true;
}
}  // namespace

// Malloc arenas for the whole process, whatever the number of processors.
constexpr int kMallocArenas = 2;

int main(int argc, char* argv[]) {
  // The C library gives threads that allocate at once arenas of their own, up to eight per
  // processor, and keeps what each arena once held. The real engine runs a dozen threads for
  // every playing element, so the arenas, not the elements, would decide the memory: twelve
  // elements took 189 MiB with an arena per processor on two processors and 225 MiB on
  // fifteen. Two arenas bound it on every machine (the main thread and the playing cores'
  // threads rarely allocate at the same moment, and the benchmarks saw no CPU cost).
  mallopt(M_ARENA_MAX, kMallocArenas);
  auto parsed = KavriAppOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "kavri-app: %s\n%s", problem->c_str(), KavriAppOptions::usage());
    return 2;
  }
  const auto& options = KavriAppOptions::current() = std::get<KavriAppOptions>(parsed);
  if (options.help) {
    std::fputs(KavriAppOptions::usage(), stdout);
    return 0;
  }
  const auto home = options.homeDirectory ? options.homeDirectory : defaultHome();
  if (!home) {
    std::fprintf(stderr, "kavri-app: no home directory: give --home DIR\n");
    return 2;
  }
  NSFileManager::setHomeDirectory(*home);
  // The simulated engine runs on a virtual clock (the application delegate installs it with
  // its catalog); real media plays on the real clock. A watched bundle waits for its changes
  // in real time, so it runs on the real clock with either engine.
  UIApplicationSetVirtualClock(options.engine == KavriAppOptions::Engine::Simulated &&
                               !options.watch);
  if (options.engine == KavriAppOptions::Engine::Real && !installRealEngine(options)) return 1;

  if (options.window) {
    // The application's screen: one window, which nothing else opens beside it.
    auto opened =
        X11ScreenDisplay::open(X11ScreenDisplay::Options{.width = options.windowWidth,
                                                         .height = options.windowHeight,
                                                         .fullscreen = options.fullscreen,
                                                         .title = AppDelegate::kModuleName});
    if (auto* problem = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "kavri-app: --window: %s\n", problem->c_str());
      return 1;
    }
    UIApplicationSetScreenDisplay(std::move(std::get<0>(opened)));
  }

  int status = 0;
  { status = UIApplicationMain(argc, argv, std::nullopt, "AppDelegate"); }
  UIApplicationSetScreenDisplay(nullptr);
  return status;
}
