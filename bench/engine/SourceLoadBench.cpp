// How long a local MP4 takes to become playable through the whole stack, against libmpv on
// its own opening the same file, in one run. Prints the ratios of the medians (the goal: the
// stack at most 1.15 times raw mpv's `loadfile` to file-loaded).
//
//   stack:      the component's `src` set by the script until onVideoLoad (until the item is
//               ready to play while the component does not send onVideoLoad), on the real
//               engine: FFmpeg probe and mpv load. Each source is set on an engine at rest,
//               whose spare mpv core is ready, as when a user picks a video in the app;
//   raw (new):  `loadfile` on a core that has never opened anything, made outside the timed
//               span, until MPV_EVENT_FILE_LOADED;
//   raw (warm): the same on one core that has opened (and stopped) the file before.
// The raw cores are configured exactly as the engine configures its own (MpvHandle).
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/MpvHandle.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 10 s 640x360 MP4 with one audio track, made once.
const std::string& clipPath() {
  static const BenchScratchDirectory directory("kavri-bench");
  static const std::string path = [] {
    std::string clip = directory.file("clip.mp4");
    makeBenchClip(clip, BenchClip{"testsrc", "640x360", 25, 10, 50});
    return clip;
  }();
  return path;
}

std::map<std::string, double>& medians() {
  static std::map<std::string, double> values;
  return values;
}

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void waitFor(mpv_handle* handle, mpv_event_id wanted) {
  for (;;) {
    mpv_event* event = mpv_wait_event(handle, 10);
    if (event->event_id == wanted) return;
    if (event->event_id == MPV_EVENT_END_FILE &&
        static_cast<mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_ERROR) {
      std::fprintf(stderr, "mpv could not open the clip\n");
      std::abort();
    }
  }
}

std::unique_ptr<MpvHandle> newCore() {
  auto core = MpvHandle::create(RealEngineSettings{});
  if (!core) std::abort();
  return core;
}

double timedLoad(mpv_handle* handle, const std::string& clip) {
  const auto start = Clock::now();
  const char* load[] = {"loadfile", clip.c_str(), "replace", nullptr};
  mpv_command(handle, load);
  waitFor(handle, MPV_EVENT_FILE_LOADED);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void RawMpvWarmCore(benchmark::State& state) {
  const std::string& clip = clipPath();
  auto core = newCore();
  mpv_handle* handle = core->raw();
  std::vector<double> samples;
  for (auto _ : state) {
    const double elapsed = timedLoad(handle, clip);
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
    const char* stop[] = {"stop", nullptr};
    mpv_command(handle, stop);
    waitFor(handle, MPV_EVENT_END_FILE);
  }
  medians()["raw (warm)"] = median(samples);
}

void RawMpvNewCore(benchmark::State& state) {
  const std::string& clip = clipPath();
  std::vector<double> samples;
  for (auto _ : state) {
    auto core = newCore();
    const double elapsed = timedLoad(core->raw(), clip);
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
  }
  medians()["raw (new)"] = median(samples);
}

void StackSetSrcToOnVideoLoad(benchmark::State& state) {
  const std::string& clip = clipPath();
  ApplicationRunLoop loop;
  TemporaryHome home;
  auto engine = RealEngine::install(RealEngineSettings{});
  auto runtime = TestRuntime::make();
  std::vector<double> samples;
  // Whether the component reports the load; found out on the first source.
  std::optional<bool> reportsLoad;
  for (auto _ : state) {
    const RCTViewTag tag = runtime->createView();
    runtime->listen(tag, "onVideoLoad");
    runtime->listen(tag, "onVideoError");
    auto view = runtime->viewAs<RCTVideo>(tag);
    auto heard = [&](const char* name) {
      const auto& events = runtime->events();
      return std::any_of(events.begin(), events.end(),
                         [&](const auto& event) { return event.tag == tag && event.name == name; });
    };
    auto ready = [&] {
      return view->_playerItem && view->_playerItem->status.get() == AVPlayerItemStatusReadyToPlay;
    };
    const bool discovery = !reportsLoad.has_value();
    // At rest: the engine has made the core the next item gets.
    loop.runUntil([&] { return engine->spareCore() != nullptr; }, std::chrono::seconds(5));
    const auto start = Clock::now();
    runtime->setProperty(tag, "src", Value{{"uri", "file://" + clip}, {"isAsset", true}});
    bool done = loop.runUntil(
        [&] {
          if (heard("onVideoError")) return true;
          return reportsLoad.value_or(true) ? heard("onVideoLoad") : ready();
        },
        std::chrono::seconds(reportsLoad ? 30 : 5));
    if (!reportsLoad) {
      reportsLoad = done;
      if (!done) done = loop.runUntil(ready, std::chrono::seconds(30));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!done || heard("onVideoError")) {
      state.SkipWithError("the clip did not load");
      break;
    }
    // The first source finds out how the component reports (and warms up): not a sample.
    if (!discovery) samples.push_back(elapsed);
    state.SetIterationTime(elapsed);
    view.reset();
    runtime->removeView(tag);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
  }
  runtime.reset();
  engine.reset();
  MediaEngine::setCurrent(nullptr);
  std::printf("stack measured to %s\n",
              reportsLoad.value_or(false) ? "onVideoLoad" : "the item ready to play");
  medians()["stack"] = median(samples);
}

BENCHMARK(RawMpvWarmCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(RawMpvNewCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(StackSetSrcToOnVideoLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  const auto& values = medians();
  if (!values.count("stack")) return 0;
  for (const char* raw : {"raw (new)", "raw (warm)"}) {
    if (!values.count(raw) || values.at(raw) <= 0) continue;
    std::printf(
        "setSrc to onVideoLoad %.1f ms, %s mpv loadfile to file-loaded %.1f ms: ratio %.2f "
        "(target at most 1.15)\n",
        values.at("stack") * 1000, raw, values.at(raw) * 1000, values.at("stack") / values.at(raw));
  }
  return 0;
}
