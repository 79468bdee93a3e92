// How long a local MP4 takes to become playable through the whole stack, against libmpv on
// its own opening the same file, in one run. Prints the ratios of the medians.
//
//   stack:      the component's `src` set by the script until onVideoLoad (until the item is
//               ready to play while the component does not send onVideoLoad), on the real
//               engine: FFmpeg probe and mpv load;
//   raw (warm): `loadfile` on an idle mpv core that has opened the file before, until
//               MPV_EVENT_FILE_LOADED;
//   raw (new):  the same on a new core, made outside the timed span.
#include <benchmark/benchmark.h>
#include <mpv/client.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;

int run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 10 s 640x360 MP4 with one audio track, made once.
const std::string& clipPath() {
  static const std::string path = [] {
    std::string directory =
        (std::filesystem::temp_directory_path() / "kavri-bench-XXXXXX").string();
    if (!mkdtemp(directory.data())) std::abort();
    const std::string clip = directory + "/clip.mp4";
    if (run({"ffmpeg",
             "-nostdin",
             "-y",
             "-v",
             "error",
             "-f",
             "lavfi",
             "-i",
             "testsrc=size=640x360:rate=25:duration=10",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:duration=10",
             "-c:v",
             "libx264",
             "-preset",
             "veryfast",
             "-pix_fmt",
             "yuv420p",
             "-g",
             "50",
             "-c:a",
             "aac",
             clip}) != 0) {
      std::fprintf(stderr, "ffmpeg could not make the benchmark clip\n");
      std::abort();
    }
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

mpv_handle* newCore() {
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  for (const char* option :
       {"config=no", "load-scripts=no", "terminal=no", "vo=null", "ao=null", "idle=yes", "ytdl=no",
        "input-default-bindings=no", "pause=yes", "keep-open=yes", "tls-verify=yes"}) {
    const std::string text(option);
    const auto equals = text.find('=');
    mpv_set_option_string(handle, text.substr(0, equals).c_str(), text.substr(equals + 1).c_str());
  }
  mpv_initialize(handle);
  return handle;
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
  mpv_handle* handle = newCore();
  std::vector<double> samples;
  for (auto _ : state) {
    const double elapsed = timedLoad(handle, clip);
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
    const char* stop[] = {"stop", nullptr};
    mpv_command(handle, stop);
    waitFor(handle, MPV_EVENT_END_FILE);
  }
  mpv_terminate_destroy(handle);
  medians()["raw (warm)"] = median(samples);
}

void RawMpvNewCore(benchmark::State& state) {
  const std::string& clip = clipPath();
  std::vector<double> samples;
  for (auto _ : state) {
    mpv_handle* handle = newCore();
    const double elapsed = timedLoad(handle, clip);
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed);
    mpv_terminate_destroy(handle);
  }
  medians()["raw (new)"] = median(samples);
}

void StackSetSrcToOnVideoLoad(benchmark::State& state) {
  const std::string& clip = clipPath();
  ApplicationRunLoop loop;
  TemporaryHome home;
  RealEngine::install(RealEngineSettings{});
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(clipPath()).parent_path(), ignored);
  const auto& values = medians();
  if (!values.count("stack")) return 0;
  for (const char* raw : {"raw (warm)", "raw (new)"}) {
    if (!values.count(raw) || values.at(raw) <= 0) continue;
    std::printf(
        "setSrc to onVideoLoad %.1f ms, %s mpv loadfile to file-loaded %.1f ms: ratio %.2f "
        "(target at most 1.15)\n",
        values.at("stack") * 1000, raw, values.at(raw) * 1000, values.at("stack") / values.at(raw));
  }
  return 0;
}
