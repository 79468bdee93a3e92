// What the video component costs: one progress tick, one event delivery, a hundred playing
// elements for a minute, an idle element's memory, the script engine's start and the
// application's start.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "runtime/JscEngine.h"
#include "tests/support/TestRuntime.h"

namespace {

using namespace std::chrono_literals;

const char* const kClip = "https://media.example/clip.mp4";

// Elements playing a long clip on the simulated engine, listening to every event.
struct Stage {
  TestLoop loop;
  std::shared_ptr<SimulatedEngine> engine = SimulatedEngine::install();
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  std::vector<std::shared_ptr<RCTVideo>> views;

  explicit Stage(int count) {
    engine->add(kClip, SimMedia().duration(7200).video(1920, 1080).audio("en").text("en"));
    for (int i = 0; i < count; ++i) {
      const ViewTag tag = runtime->createView();
      runtime->listenToAll(tag);
      runtime->setProperty(tag, "src", Value{{"uri", kClip}, {"isNetwork", true}});
      views.push_back(runtime->viewAs<RCTVideo>(tag));
    }
    loop.advance(1s);
    runtime->takeEvents();
  }
  ~Stage() {
    views.clear();
    runtime.reset();
    loop.runUntilIdle();
    MediaEngine::setCurrent(nullptr);
  }
};

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// One onVideoProgress: the payload built from the item and delivered to the script.
void BM_ProgressTick(benchmark::State& state) {
  Stage stage(1);
  auto& view = *stage.views.front();
  std::size_t ticks = 0;
  for (auto _ : state) {
    view.sendProgressUpdate();
    if (++ticks % 4096 == 0) stage.runtime->takeEvents();
  }
}
BENCHMARK(BM_ProgressTick);

// One small event (onVideoBuffer) from the component to the script's callback.
void BM_EventDelivery(benchmark::State& state) {
  Stage stage(1);
  auto& view = *stage.views.front();
  std::size_t events = 0;
  for (auto _ : state) {
    view.setIsBuffering((events & 1) != 0);
    if (++events % 4096 == 0) stage.runtime->takeEvents();
  }
}
BENCHMARK(BM_EventDelivery);

// A hundred elements playing with progress every 250 ms, for one minute of the virtual
// clock: the CPU time of a minute of playback.
void BM_HundredViewsPlayAMinute(benchmark::State& state) {
  Stage stage(100);
  for (auto _ : state) {
    stage.loop.advance(60s);
    state.PauseTiming();
    stage.runtime->takeEvents();
    state.ResumeTiming();
  }
  state.counters["views"] = 100;
}
BENCHMARK(BM_HundredViewsPlayAMinute)->Unit(benchmark::kMillisecond);

// The resident memory a thousand idle elements add, per element.
void BM_IdleViewMemory(benchmark::State& state) {
  for (auto _ : state) {
    TestLoop loop;
    auto runtime = TestRuntime::make();
    // Resident memory may not grow while the heap reuses what earlier benchmarks freed, so
    // the heap's own count of allocated bytes is reported beside it.
    const long before = residentBytes();
    const std::size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) runtime->listenToAll(runtime->createView());
    loop.runUntilIdle();
    const long after = residentBytes();
    const std::size_t heapAfter = mallinfo2().uordblks;
    state.counters["rss_bytes_per_view"] = static_cast<double>(after - before) / 1000;
    state.counters["heap_bytes_per_view"] = static_cast<double>(heapAfter - heapBefore) / 1000;
    runtime.reset();
    loop.runUntilIdle();
  }
}
BENCHMARK(BM_IdleViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The script engine's share of the start: a context made with the prelude run, and a
// one-line bundle evaluated, on an engine made fresh each time as the application makes it.
void BM_ScriptEngineStart(benchmark::State& state) {
  TestLoop loop;
  benchmark::IterationCount lines = 0;
  for (auto _ : state) {
    JscEngine engine([&lines](ConsoleLevel, const std::string&) { ++lines; });
    engine.evaluate("console.log('first');", "bench.js");
  }
  if (lines != state.iterations()) state.SkipWithError("the bundle did not print its line");
}
BENCHMARK(BM_ScriptEngineStart)->Unit(benchmark::kMillisecond);

// kavri-app from its start to the first line the bundle's first statement prints, on the
// simulated engine (the target: under 50 ms) and, beside it, on the real engine, whose module
// brings libmpv, the FFmpeg libraries and libcurl.
void BM_ApplicationStartToFirstStatement(benchmark::State& state, const std::string& engine) {
  namespace fs = std::filesystem;
  const fs::path app = fs::read_symlink("/proc/self/exe").parent_path() / "kavri-app";
  const fs::path work =
      fs::temp_directory_path() / ("kavri-bench-" + engine + "-" + std::to_string(getpid()));
  fs::create_directories(work / "home");
  std::ofstream(work / "main.jsbundle")
      << "console.log('first');\n"
         "Kavri.registerApp('KavriApp', function () { Kavri.exit(0); });\n";
  std::ofstream(work / "catalog.json") << "{}\n";
  const std::string engineOptions =
      engine == "sim" ? "--engine sim --catalog " + (work / "catalog.json").string()
                      : "--engine " + engine;
  const std::string command = app.string() + " " + engineOptions + " --bundle " +
                              (work / "main.jsbundle").string() + " --home " +
                              (work / "home").string();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("cannot start kavri-app");
      break;
    }
    // The runtime may log before the bundle runs; the bundle's line is the one that counts.
    char line[256] = {};
    bool read = false;
    while (!read && std::fgets(line, sizeof line, pipe) != nullptr) {
      read = std::string(line) == "first\n";
    }
    const auto firstLine = std::chrono::steady_clock::now();
    const int status = pclose(pipe);
    if (!read || status != 0) {
      state.SkipWithError("kavri-app did not print the first line and exit cleanly");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(firstLine - start).count());
  }
  fs::remove_all(work);
}
BENCHMARK_CAPTURE(BM_ApplicationStartToFirstStatement, sim, std::string("sim"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplicationStartToFirstStatement, real, std::string("real"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
