// How long a local MP4 takes to become playable through the whole stack, against libmpv on
// its own opening the same file, in one run. Prints the ratios of the medians (the goal: the
// stack at most 1.15 times raw mpv's `loadfile` to file-loaded).
//
//   stack:      the component's `src` set by the script until the script hears onVideoLoad
//               (until the item is ready to play while the component does not send
//               onVideoLoad), on the real engine: mpv's load, whose core describes the asset.
//               Each source is set on an engine at rest, whose spare mpv core is ready, as
//               when a user picks a video in the app;
//   raw (new):  `loadfile` on a core that has never opened anything, made outside the timed
//               span, until MPV_EVENT_FILE_LOADED;
//   raw (warm): the same on one core that has opened (and stopped) the file before;
//   paired:     raw (new) and the stack one after the other in each iteration, so that the
//               ratio compares loads made under the same load of the machine.
// Also, for reference: raw (new) until mpv has reported the file's properties (duration,
// metadata, format), which it does only after file-loaded; the engine reads them at mpv's
// stop at the file it has opened instead.
// Also printed, without a target: `src` to onVideoLoad on an element that is playing another
// file (the time the item that goes takes to leave is in it), and where the time of a load
// goes (medians over the stack's loads, each step from `src`): the model asking the engine to
// describe the asset and the description's answer on the main queue, mpv's `loadfile` sent
// (the item's playback attached), mpv's start-file and file-loaded, the item ready to play,
// onVideoLoad heard by the script.
// The raw cores are configured exactly as the engine configures its own (MpvHandle).
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/engine/LoadTracingEngine.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/RealEngine.h"
#include "platform/engine/real/mpv/MpvHandle.h"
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

// `loadfile` on a new core until mpv has also reported the file's properties (its duration,
// metadata and format come after file-loaded): what the engine waits for to describe an asset.
void RawMpvNewCoreDescribed(benchmark::State& state) {
  const std::string& clip = clipPath();
  std::vector<double> samples;
  for (auto _ : state) {
    auto core = newCore();
    mpv_handle* handle = core->raw();
    mpv_observe_property(handle, 1, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, 2, "file-format", MPV_FORMAT_STRING);
    const auto start = Clock::now();
    const char* load[] = {"loadfile", clip.c_str(), "replace", nullptr};
    mpv_command(handle, load);
    bool loaded = false;
    bool described = false;
    while (!loaded || !described) {
      mpv_event* event = mpv_wait_event(handle, 10);
      if (event->event_id == MPV_EVENT_FILE_LOADED) loaded = true;
      if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == 2) {
        described = static_cast<mpv_event_property*>(event->data)->format != MPV_FORMAT_NONE;
      }
      if (event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_END_FILE) std::abort();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
  }
  medians()["raw (new, described)"] = median(samples);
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

// The stack as a script drives it: the application's loop, the real engine (its steps marked),
// a runtime.
class Stack {
 public:
  Stack()
      : engine_(std::make_shared<LoadTracingEngine>(
            std::make_shared<RealEngine>(RealEngineSettings{}))),
        runtime_(TestRuntime::make()) {
    MediaEngine::setCurrent(engine_);
  }
  ~Stack() {
    runtime_.reset();
    engine_->endLoad();
    engine_.reset();
    MediaEngine::setCurrent(nullptr);
  }

  // An element whose onVideoLoad also marks the moment the script hears it (the report is
  // delivered as it is sent; the loop may run on with the rest of its job).
  ViewTag createView() {
    const ViewTag tag = runtime_->createView();
    runtime_->listen(tag, "onVideoLoad");
    runtime_->listen(tag, "onVideoError");
    auto view = runtime_->viewAs<RCTVideo>(tag);
    view->setOnVideoLoad([this, deliver = view->onVideoLoad()](const Value& body) {
      heard_ = Clock::now();
      deliver(body);
    });
    return tag;
  }
  void removeView(ViewTag tag) {
    runtime_->removeView(tag);
    loop_.runUntil([] { return false; }, std::chrono::milliseconds(0));
  }

  // Lets the engine come to rest (its spare core made), then sets `path` as the element's
  // source and runs the loop until onVideoLoad. The seconds from the source to the report;
  // nothing when the element reported an error or nothing. The load's steps are kept in
  // marks().
  std::optional<double> load(ViewTag tag, const std::string& path) {
    const RealEngine& real = *engine_->engine();
    loop_.runUntil([&] { return real.spareCore() != nullptr; }, std::chrono::seconds(5));
    const std::size_t loads = count(tag, "onVideoLoad");
    const std::size_t errors = count(tag, "onVideoError");
    LoadMarks& marks = marks_.emplace_back();
    engine_->beginLoad(marks);
    const auto start = Clock::now();
    marks.sourceSet = start;
    runtime_->setProperty(tag, "src", Value{{"uri", "file://" + path}, {"isAsset", true}});
    heard_.reset();
    const bool loaded = loop_.runUntil(
        [&] { return count(tag, "onVideoLoad") > loads || count(tag, "onVideoError") > errors; },
        std::chrono::seconds(30));
    const auto end = heard_.value_or(Clock::now());
    marks.onVideoLoad = end;
    engine_->endLoad();
    const double elapsed = std::chrono::duration<double>(end - start).count();
    if (!loaded || count(tag, "onVideoError") > errors) return std::nullopt;
    return elapsed;
  }
  // Every load's steps, in order (the playbacks keep pointing at theirs).
  const std::deque<LoadMarks>& marks() const { return marks_; }

 private:
  std::size_t count(ViewTag tag, const std::string& name) const {
    const auto& events = runtime_->events();
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.tag == tag && e.name == name;
    }));
  }

  ApplicationRunLoop loop_;
  TemporaryHome home_;
  std::shared_ptr<LoadTracingEngine> engine_;
  std::shared_ptr<TestRuntime> runtime_;
  std::deque<LoadMarks> marks_;
  std::optional<Clock::time_point> heard_;
};

// The median of each step of the loads (the first, which warms up, left out), in ms from `src`.
std::map<std::string, double>& breakdown() {
  static std::map<std::string, double> values;
  return values;
}

void keepBreakdown(const std::deque<LoadMarks>& loads) {
  using Step = std::optional<LoadMarks::TimePoint> LoadMarks::*;
  const std::pair<const char*, Step> steps[] = {
      {"1 description asked", &LoadMarks::probeAsked},
      {"2 loadfile sent", &LoadMarks::loadfile},
      {"3 mpv start-file", &LoadMarks::startFile},
      {"5 asset described", &LoadMarks::probeDone},

      {"4 mpv file-loaded", &LoadMarks::fileLoaded},
      {"6 item ready", &LoadMarks::itemReady},
      {"7 onVideoLoad heard", &LoadMarks::onVideoLoad},
  };
  for (const auto& [name, step] : steps) {
    std::vector<double> samples;
    for (std::size_t i = 1; i < loads.size(); ++i) {
      if (const auto& at = loads[i].*step) {
        samples.push_back(
            std::chrono::duration<double, std::milli>(*at - loads[i].sourceSet).count());
      }
    }
    if (!samples.empty()) breakdown()[name] = median(samples);
  }
}

// Times `load` once per iteration (the first, which warms up, is not a sample) and leaves the
// median under `name`.
template <class Load>
void timeLoads(benchmark::State& state, const char* name, Load load) {
  std::vector<double> samples;
  bool first = true;
  for (auto _ : state) {
    const std::optional<double> elapsed = load();
    if (!elapsed) {
      state.SkipWithError("the clip did not load");
      break;
    }
    state.SetIterationTime(*elapsed);
    if (!std::exchange(first, false)) samples.push_back(*elapsed);
  }
  medians()[name] = median(samples);
}

// A new element for every source.
void StackSetSrcToOnVideoLoad(benchmark::State& state) {
  Stack stack;
  timeLoads(state, "stack", [&] {
    const ViewTag tag = stack.createView();
    auto elapsed = stack.load(tag, clipPath());
    stack.removeView(tag);
    return elapsed;
  });
  keepBreakdown(stack.marks());
}

// The target's ratio from one span of time: each iteration loads the clip on a new raw core,
// then through the stack on a new element, so that both see the same machine (the load of
// a shared machine drifts between benchmarks run one after the other). Times the stack.
void PairedRawAndStack(benchmark::State& state) {
  Stack stack;
  std::vector<double> raw;
  std::vector<double> stacked;
  bool first = true;
  for (auto _ : state) {
    auto core = newCore();
    const double rawLoad = timedLoad(core->raw(), clipPath());
    MpvHandle::destroyInBackground(std::move(core));
    const ViewTag tag = stack.createView();
    const std::optional<double> elapsed = stack.load(tag, clipPath());
    stack.removeView(tag);
    if (!elapsed) {
      state.SkipWithError("the clip did not load");
      break;
    }
    state.SetIterationTime(*elapsed);
    if (std::exchange(first, false)) continue;
    raw.push_back(rawLoad);
    stacked.push_back(*elapsed);
  }
  medians()["paired raw (new)"] = median(raw);
  medians()["paired stack"] = median(stacked);
}

// One element, playing, given another file each time: the item it played goes as the new
// one loads.
void StackSrcChangedWhilePlaying(benchmark::State& state) {
  Stack stack;
  const std::string other = std::filesystem::path(clipPath()).replace_filename("other.mp4");
  std::filesystem::copy_file(clipPath(), other, std::filesystem::copy_options::overwrite_existing);
  const ViewTag tag = stack.createView();
  bool useOther = false;
  timeLoads(state, "stack (playing element)",
            [&] { return stack.load(tag, (useOther = !useOther) ? other : clipPath()); });
  stack.removeView(tag);
}

BENCHMARK(RawMpvWarmCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(RawMpvNewCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(RawMpvNewCoreDescribed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(StackSetSrcToOnVideoLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(PairedRawAndStack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(StackSrcChangedWhilePlaying)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  const auto& values = medians();
  for (const char* raw : {"raw (new)", "raw (warm)"}) {
    if (!values.count("stack") || !values.count(raw) || values.at(raw) <= 0) continue;
    std::printf(
        "setSrc to onVideoLoad %.1f ms, %s mpv loadfile to file-loaded %.1f ms: ratio %.2f "
        "(target at most 1.15)\n",
        values.at("stack") * 1000, raw, values.at(raw) * 1000, values.at("stack") / values.at(raw));
  }
  if (values.count("paired stack") && values.at("paired raw (new)") > 0) {
    std::printf(
        "paired, one span of time: setSrc to onVideoLoad %.1f ms, raw (new) mpv %.1f ms: ratio "
        "%.2f (target at most 1.15)\n",
        values.at("paired stack") * 1000, values.at("paired raw (new)") * 1000,
        values.at("paired stack") / values.at("paired raw (new)"));
  }
  if (values.count("stack") && values.count("raw (new, described)") &&
      values.at("raw (new, described)") > 0) {
    std::printf(
        "raw (new) mpv loadfile until its file's properties are reported %.1f ms: the stack is "
        "%.2f times that\n",
        values.at("raw (new, described)") * 1000,
        values.at("stack") / values.at("raw (new, described)"));
  }
  if (!breakdown().empty()) {
    std::printf("Where a load's time goes (medians, ms from src):\n");
    for (const auto& [step, ms] : breakdown()) std::printf("  %-22s %6.1f\n", step.c_str(), ms);
  }
  if (values.count("stack (playing element)")) {
    std::printf("setSrc to onVideoLoad on an element playing another file: %.1f ms\n",
                values.at("stack (playing element)") * 1000);
  }
  return 0;
}
