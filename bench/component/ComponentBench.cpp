// What the video component costs: one progress tick, one event delivery, a hundred and a
// thousand playing elements for a minute, an idle element's memory, the script engine's start
// and the application's start. Figures with a target print it beside them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"
#include "runtime/RootView.h"
#include "tests/support/TestRuntime.h"

namespace {

using namespace std::chrono_literals;

const char* const kClip = "https://media.example/clip.mp4";

// Elements playing a clip longer than any run of the benchmarks, on the simulated engine,
// listening to every event. The listeners only count what they hear: the test runtime's own
// listeners check every payload against its declared shape, a cost of the tests that the
// application does not pay.
struct Stage {
  TestLoop loop;
  std::shared_ptr<SimulatedEngine> engine = SimulatedEngine::install();
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  std::vector<std::shared_ptr<RCTVideo>> views;
  std::size_t heard = 0;

  explicit Stage(int count) {
    engine->add(kClip, SimMedia().duration(1e7).video(1920, 1080).audio("en").text("en"));
    const auto events = runtime->manager()->eventConfig();
    for (int i = 0; i < count; ++i) {
      const ViewTag tag = runtime->createView();
      auto view = runtime->view(tag);
      for (const auto& event : events) {
        event.setter(*view, [this](const Value&) { ++heard; });
      }
      runtime->setProperty(tag, "src", Value{{"uri", kClip}, {"isNetwork", true}});
      views.push_back(runtime->viewAs<RCTVideo>(tag));
    }
    loop.advance(1s);
    heard = 0;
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

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One onVideoProgress: the payload built from the item and delivered to the script.
void BM_ProgressTick(benchmark::State& state) {
  Stage stage(1);
  auto& view = *stage.views.front();
  for (auto _ : state) view.sendProgressUpdate();
  if (stage.heard != static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("a tick was not heard");
}
BENCHMARK(BM_ProgressTick);

// One small event (onVideoBuffer) from the component to the script's callback.
void BM_EventDelivery(benchmark::State& state) {
  Stage stage(1);
  auto& view = *stage.views.front();
  std::size_t events = 0;
  for (auto _ : state) view.setIsBuffering((++events & 1) != 0);
}
BENCHMARK(BM_EventDelivery);

// `count` elements playing with progress every 250 ms, for one minute of the virtual clock:
// the CPU time of a minute of playback, and the share of one core it is. Target for a
// thousand: under 0.5 % of a core.
void BM_ViewsPlayAMinute(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Stage stage(count);
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) stage.loop.advance(60s);
  const double cpu = processCpuSeconds() - cpuBefore;
  // Four progress events a second from every element, and nothing else once they play.
  const double expected = 4.0 * 60 * count * static_cast<double>(state.iterations());
  if (static_cast<double>(stage.heard) < expected * 0.99) {
    state.SkipWithError("the elements did not report their progress");
  }
  state.counters["views"] = count;
  state.counters["core_percent"] = cpu / (60.0 * static_cast<double>(state.iterations())) * 100;
  if (count == 1000) state.counters["target_core_percent"] = 0.5;
  state.counters["events_per_minute"] =
      static_cast<double>(stage.heard) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ViewsPlayAMinute)
    ->Arg(100)
    ->Arg(1000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The same minute with the script engine in it: a bundle makes `count` elements on the
// simulated engine, each with an onVideoProgress listener of the script that keeps the last
// time it heard, as an application's progress bar would. The figure is what the application
// pays: the component's reports, their payloads made into script objects, the listeners'
// calls.
class NoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

void BM_ScriptListenersPlayAMinute(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  TestLoop loop;
  auto engine = SimulatedEngine::install();
  engine->add(kClip, SimMedia().duration(1e7).video(1920, 1080).audio("en").text("en"));
  std::vector<std::string> console;
  auto made = std::make_unique<JscEngine>(
      [&console](ConsoleLevel, const std::string& text) { console.push_back(text); });
  JscEngine& script = *made;
  auto runtime = BundleRuntime::make(std::make_shared<NoBundle>(), std::move(made));
  auto controller = std::make_shared<UIViewController>();
  auto root =
      std::make_shared<RootView>(runtime, "Bench", Value::object(), CGRectMake(0, 0, 1920, 1080));
  controller->setView(root);
  const ViewTag rootViewTag = runtime->registerRootView(root, controller);
  const std::string bundle =
      "let heard = 0;\n"
      "Kavri.registerApp('Bench', (props, rootViewTag) => {\n"
      "  for (let i = 0; i < " +
      std::to_string(count) +
      "; ++i) {\n"
      "    const video = Kavri.createElement('RCTVideo', rootViewTag);\n"
      "    let shown = 0;\n"
      "    Kavri.addListener(video, 'onVideoProgress', ({ currentTime }) => {\n"
      "      shown = currentTime;\n"
      "      ++heard;\n"
      "    });\n"
      "    Kavri.setProperties(video, { src: { uri: '" +
      std::string(kClip) +
      "' } });\n"
      "  }\n"
      "});\n";
  if (!script.evaluate(bundle, "bench.js")) {
    state.SkipWithError("the bundle did not run");
    return;
  }
  script.runApplication("Bench", "{}", rootViewTag);
  loop.advance(1s);
  script.evaluate("heard = 0;", "reset.js");
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) loop.advance(60s);
  const double cpu = processCpuSeconds() - cpuBefore;
  script.evaluate("console.log(String(heard));", "count.js");
  const double heard = console.empty() ? 0 : std::stod(console.back());
  const double expected = 4.0 * 60 * count * static_cast<double>(state.iterations());
  if (heard < expected * 0.99) state.SkipWithError("the listeners did not hear the progress");
  state.counters["views"] = count;
  state.counters["core_percent"] = cpu / (60.0 * static_cast<double>(state.iterations())) * 100;
  if (count == 1000) state.counters["target_core_percent"] = 0.5;
  state.counters["events_per_minute"] = heard / static_cast<double>(state.iterations());
  runtime->removeAllViews();
  loop.runUntilIdle();
  MediaEngine::setCurrent(nullptr);
}
BENCHMARK(BM_ScriptListenersPlayAMinute)
    ->Arg(100)
    ->Arg(1000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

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
    state.counters["target_heap_bytes_per_view"] = 8192;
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

// One run of kavri-app with `arguments`: the time from its start to its first standard output
// line equal to `line`, its exit status and its peak resident memory. Absent when it could not
// be started.
//
// The peak is the application's own. The kernel keeps a process's peak across `exec`, and a
// child spawned from this process starts with this process's memory counted (a spawned child
// shares it until `exec`, a forked one has it copied), so the child's own `ru_maxrss` is at
// least the benchmark's peak. GNU time is small: kavri-app runs as its child, and the peak
// time writes is kavri-app's, on top of time's own few hundred kilobytes at most.
const char* const kGnuTime = "/usr/bin/time";  // Debian's package "time"

struct ApplicationRun {
  double secondsToLine = -1;  // negative when the line never came
  int status = -1;
  double peakMiB = 0;
  double cpuSeconds = 0;
};
std::optional<ApplicationRun> runApplication(std::vector<std::string> arguments,
                                             const std::string& line) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::filesystem::path peakFile =
      std::filesystem::temp_directory_path() /
      ("kavri-bench-peak-" + std::to_string(getpid()) + ".txt");
  std::vector<std::string> measured{kGnuTime, "--format=%M", "--output=" + peakFile.string()};
  measured.insert(measured.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : measured) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }
  ApplicationRun run;
  FILE* output = fdopen(pipeEnds[0], "r");
  char text[256] = {};
  // The runtime may log before the bundle runs; the bundle's line is the one that counts.
  while (std::fgets(text, sizeof text, output) != nullptr) {
    if (run.secondsToLine < 0 && text == line + "\n") {
      run.secondsToLine =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  std::fclose(output);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // time exits with the application's status, and writes the application's peak in kilobytes.
  double peakKiB = 0;
  std::ifstream(peakFile) >> peakKiB;
  std::filesystem::remove(peakFile);
  if (peakKiB <= 0) return std::nullopt;
  run.peakMiB = peakKiB / 1024;
  // The usage of a waited child includes the children it waited for: time's and kavri-app's.
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return run;
}

// kavri-app from its start to the first line the bundle's first statement prints, on either
// engine (target: under 50 ms), and the whole process of that bundle, which plays nothing,
// start to exit: its CPU time and its peak memory (target: under 40 MiB).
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
  std::vector<std::string> arguments{app.string(), "--engine", engine};
  if (engine == "sim") arguments.insert(arguments.end(), {"--catalog", work / "catalog.json"});
  arguments.insert(arguments.end(), {"--bundle", work / "main.jsbundle", "--home", work / "home"});
  std::vector<double> peaks;
  double cpu = 0;
  for (auto _ : state) {
    auto run = runApplication(arguments, "first");
    if (!run || run->secondsToLine < 0 || run->status != 0) {
      state.SkipWithError("kavri-app did not print the first line and exit cleanly");
      break;
    }
    state.SetIterationTime(run->secondsToLine);
    peaks.push_back(run->peakMiB);
    cpu += run->cpuSeconds;
  }
  fs::remove_all(work);
  if (peaks.empty()) return;
  std::sort(peaks.begin(), peaks.end());
  state.counters["target_ms"] = 50;
  state.counters["process_peak_MiB"] = peaks[peaks.size() / 2];
  state.counters["target_process_peak_MiB"] = 40;
  state.counters["process_cpu_ms"] = cpu * 1000 / static_cast<double>(peaks.size());
}
BENCHMARK_CAPTURE(BM_ApplicationStartToFirstStatement, sim, std::string("sim"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplicationStartToFirstStatement, real, std::string("real"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A grid of `count` elements playing the sample (640x360, 25 fps, H.264 and AAC) at once on the
// real engine, headless, for five seconds once all have loaded: the whole process's peak memory
// (target for twelve: under 180 MiB, on any number of processors) and its CPU time, start and
// loads included, as a share of one core per element over those five seconds (target: under
// 5 %).
void BM_GridPlaysTheSample(benchmark::State& state) {
  namespace fs = std::filesystem;
  const auto count = static_cast<int>(state.range(0));
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path sample = folder / "resources" / "sample.mp4";
  const fs::path work =
      fs::temp_directory_path() / ("kavri-bench-grid-" + std::to_string(getpid()));
  fs::create_directories(work / "home");
  std::ofstream(work / "main.jsbundle")
      << "Kavri.registerApp('KavriApp', function (initialProps, rootViewTag) {\n"
         "  var count = "
      << count
      << ", loaded = 0;\n"
         "  for (var i = 0; i < count; i++) {\n"
         "    var video = Kavri.createElement('RCTVideo', rootViewTag);\n"
         "    Kavri.addListener(video, 'onVideoLoad', function () {\n"
         "      if (++loaded < count) return;\n"
         "      console.log('playing');\n"
         "      setTimeout(function () { Kavri.exit(0); }, 5000);\n"
         "    });\n"
         "    Kavri.addListener(video, 'onVideoError', function (e) {\n"
         "      console.log('error ' + JSON.stringify(e.error));\n"
         "      Kavri.exit(3);\n"
         "    });\n"
         "    Kavri.setProperties(video, { src: { uri: 'file://"
      << sample.string()
      << "' }, repeat: true });\n"
         "  }\n"
         "});\n";
  const std::vector<std::string> arguments{(folder / "kavri-app").string(), "--bundle",
                                           work / "main.jsbundle", "--home", work / "home"};
  std::vector<double> peaks;
  std::vector<double> shares;
  for (auto _ : state) {
    auto run = runApplication(arguments, "playing");
    if (!run || run->secondsToLine < 0 || run->status != 0) {
      state.SkipWithError("kavri-app did not play the grid and exit cleanly");
      break;
    }
    state.SetIterationTime(run->cpuSeconds);
    peaks.push_back(run->peakMiB);
    shares.push_back(run->cpuSeconds / 5.0 / count * 100);
  }
  fs::remove_all(work);
  if (peaks.empty()) return;
  std::sort(peaks.begin(), peaks.end());
  std::sort(shares.begin(), shares.end());
  state.counters["elements"] = count;
  state.counters["process_peak_MiB"] = peaks[peaks.size() / 2];
  state.counters["core_percent_per_element"] = shares[shares.size() / 2];
  if (count == 12) {
    state.counters["target_process_peak_MiB"] = 180;
    state.counters["target_core_percent_per_element"] = 5;
  }
}
BENCHMARK(BM_GridPlaysTheSample)
    ->Arg(1)
    ->Arg(12)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
