// How long a source takes to become playable as the application's own script meets it: a
// bundle run by the script runtime of kavri-app (JavaScriptCore) sets `src` on a new element
// and the clock stops when its onVideoLoad listener runs, on the real engine. Against libmpv
// alone, on a core configured as the engine's, from `loadfile` to MPV_EVENT_FILE_LOADED on
// the same file. Three local media: an MP4, an HLS master playlist with two variants and an
// HLS media playlist (one of those variants).
//
// Each iteration loads the file once on a new raw core, then once through the stack, so that
// the ratio compares loads made under the same load of the machine. Prints the ratio of the
// medians for each medium (target: at most 1.15). The first iteration warms up and is no
// sample.
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/RealEngine.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"
#include "runtime/RootView.h"
#include "tests/support/TemporaryHome.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Media {
  Media() { makeNetworkBenchMedia(directory); }
  BenchScratchDirectory directory{"kavri-bench-script-load"};
};

const Media& media() {
  static const Media made;
  return made;
}

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

struct Pair {
  double raw = 0;
  double stack = 0;
};
std::map<std::string, Pair>& medians() {
  static std::map<std::string, Pair> values;
  return values;
}

// libmpv alone: `loadfile` on a new core until file-loaded, in seconds; nothing when mpv
// could not open the file.
std::optional<double> rawLoad(const std::string& path) {
  auto core = MpvHandle::create(RealEngineSettings{});
  if (!core) return std::nullopt;
  mpv_handle* handle = core->raw();
  const auto start = Clock::now();
  const char* load[] = {"loadfile", path.c_str(), "replace", nullptr};
  mpv_command(handle, load);
  std::optional<double> elapsed;
  for (;;) {
    mpv_event* event = mpv_wait_event(handle, 10);
    if (event->event_id == MPV_EVENT_FILE_LOADED) {
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_NONE) break;
  }
  MpvHandle::destroyInBackground(std::move(core));
  return elapsed;
}

class NoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

// The application's stack in this process: its run loop, the real engine, the script runtime
// with JavaScriptCore and a root view, and a bundle whose `clear()` lets its element go and
// whose `load(uri)` makes a new one with `uri` as its source and logs "loaded" from the
// element's onVideoLoad listener.
class ScriptStack {
 public:
  ScriptStack() {
    engine_ = std::make_shared<RealEngine>(RealEngineSettings{});
    MediaEngine::setCurrent(engine_);
    auto made = std::make_unique<JscEngine>([this](ConsoleLevel, const std::string& text) {
      if (text == "loaded") heard_ = Clock::now();
      if (text.rfind("error", 0) == 0) failed_ = true;
    });
    script_ = made.get();
    runtime_ = BundleRuntime::make(std::make_shared<NoBundle>(), std::move(made));
    controller_ = std::make_shared<UIViewController>();
    auto root = std::make_shared<RootView>(runtime_, "Bench", Value::object(),
                                           CGRectMake(0, 0, 1920, 1080));
    controller_->setView(root);
    const ViewTag rootViewTag = runtime_->registerRootView(root, controller_);
    const bool evaluated = script_->evaluate(
        "let video = null;\n"
        "Kavri.registerApp('Bench', (props, rootViewTag) => {\n"
        // A timer that never fires keeps the application running between the loads.
        "  setInterval(() => {}, 1e9);\n"
        "  globalThis.clear = () => {\n"
        "    if (video !== null) Kavri.removeElement(video);\n"
        "    video = null;\n"
        "  };\n"
        "  globalThis.load = (uri) => {\n"
        "    video = Kavri.createElement('RCTVideo', rootViewTag);\n"
        "    Kavri.addListener(video, 'onVideoLoad', () => console.log('loaded'));\n"
        "    Kavri.addListener(video, 'onVideoError', () => console.log('error'));\n"
        "    Kavri.setProperties(video, { src: { uri, isAsset: true } });\n"
        "  };\n"
        "});\n",
        "bench.js");
    if (!evaluated) std::abort();
    script_->runApplication("Bench", "{}", rootViewTag);
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(0));
  }
  ~ScriptStack() {
    script_->evaluate("clear();", "end.js");
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(50));
    runtime_.reset();
    engine_.reset();
    MediaEngine::setCurrent(nullptr);
  }

  // Has the script let its previous element go (raw mpv has no earlier core to stop either),
  // lets the engine come to rest (its spare core made), then has the script load `path` on a
  // new element. The seconds from the script's call to its listener; nothing on an error or
  // no report.
  std::optional<double> load(const std::string& path) {
    script_->evaluate("clear();", "clear.js");
    loop_.runUntil([&] { return engine_->spareCore() != nullptr; }, std::chrono::seconds(5));
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(20));
    heard_.reset();
    failed_ = false;
    const auto start = Clock::now();
    script_->evaluate("load(" + Value("file://" + path).dump() + ");", "load.js");
    const bool done = loop_.runUntil([&] { return heard_.has_value() || failed_; },
                                     std::chrono::seconds(30));
    if (!done || failed_) return std::nullopt;
    return std::chrono::duration<double>(*heard_ - start).count();
  }

 private:
  ApplicationRunLoop loop_;
  TemporaryHome home_;
  std::shared_ptr<RealEngine> engine_;
  JscEngine* script_ = nullptr;
  std::shared_ptr<BundleRuntime> runtime_;
  std::shared_ptr<UIViewController> controller_;
  std::optional<Clock::time_point> heard_;
  bool failed_ = false;
};

void PairedRawAndScript(benchmark::State& state, const std::string& name) {
  const std::string path = media().directory.file(name);
  ScriptStack stack;
  std::vector<double> raw;
  std::vector<double> stacked;
  bool first = true;
  for (auto _ : state) {
    const std::optional<double> rawElapsed = rawLoad(path);
    const std::optional<double> elapsed = stack.load(path);
    if (!rawElapsed || !elapsed) {
      state.SkipWithError("the file did not load");
      break;
    }
    state.SetIterationTime(*elapsed);
    if (std::exchange(first, false)) continue;
    raw.push_back(*rawElapsed);
    stacked.push_back(*elapsed);
  }
  medians()[name] = Pair{median(raw), median(stacked)};
}

BENCHMARK_CAPTURE(PairedRawAndScript, mp4, std::string("clip.mp4"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31);
BENCHMARK_CAPTURE(PairedRawAndScript, hls_master, std::string("hls/master.m3u8"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31);
BENCHMARK_CAPTURE(PairedRawAndScript, hls_media, std::string("hls/a/index.m3u8"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  for (const auto& [name, pair] : medians()) {
    if (pair.raw <= 0) continue;
    std::printf(
        "%-17s script's src to its onVideoLoad listener %.2f ms, raw mpv loadfile to "
        "file-loaded %.2f ms: ratio %.2f (target at most 1.15)\n",
        name.c_str(), pair.stack * 1000, pair.raw * 1000, pair.stack / pair.raw);
  }
  return 0;
}
