// Loading network media through the real engine's HTTP layer against raw mpv, from a server
// that stands in for a content server on a real network: it waits 50 ms before each answer
// (a round trip) and paces its bytes (4 MB/s). For an HLS stream (a master playlist, two
// variants, 2 s segments) and a progressive MP4 (+faststart):
//   - the time from setting `src` to onVideoLoad, against libmpv alone from `loadfile` to
//     MPV_EVENT_FILE_LOADED on a core configured as the engine's (target: at most 1.1 times);
//   - the requests the server received by then (target: no more than raw mpv's).
// Each figure is the median over the runs. The requests of each case's last run are printed
// with the time each reached the server, from the start of the load: where the time goes.
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/RealEngine.h"
#include "platform/engine/real/mpv/MpvHandle.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr OriginHttpServer::Pacing kNetwork{std::chrono::milliseconds(50), 4'000'000};

struct Media {
  Media() { makeNetworkBenchMedia(directory); }
  BenchScratchDirectory directory{"kavri-bench-network"};
};

const Media& media() {
  static const Media made;
  return made;
}

struct Figures {
  std::vector<double> seconds;
  std::vector<double> requests;
  // The last run's requests: milliseconds from the start, and the path.
  std::vector<std::pair<double, std::string>> lastRun;
};

std::map<std::string, Figures>& figures() {
  static std::map<std::string, Figures> values;
  return values;
}

double median(std::vector<double> samples) {
  if (samples.empty()) return -1;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Each load has a server of its own, so that a core still stopping from the load before
// cannot add to its count.
std::unique_ptr<OriginHttpServer> freshServer() {
  return std::make_unique<OriginHttpServer>(media().directory.file(""), "127.0.0.1", kNetwork);
}

// The requests the server had received by `end`, the moment the load was done.
void keep(const std::string& name, Clock::time_point start, Clock::time_point end,
          const OriginHttpServer& server) {
  auto& entry = figures()[name];
  entry.seconds.push_back(std::chrono::duration<double>(end - start).count());
  entry.lastRun.clear();
  for (const auto& request : server.requests()) {
    if (request.at > end) continue;
    entry.lastRun.emplace_back(
        std::chrono::duration<double, std::milli>(request.at - start).count(), request.path);
  }
  entry.requests.push_back(static_cast<double>(entry.lastRun.size()));
}

void RawMpv(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto core = MpvHandle::create(RealEngineSettings{});
    if (!core) std::abort();
    auto server = freshServer();
    const auto start = Clock::now();
    core->command({"loadfile", server->urlFor(path), "replace"});
    bool loaded = false;
    for (;;) {
      mpv_event* event = mpv_wait_event(core->raw(), 30);
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        loaded = true;
        break;
      }
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_NONE) break;
    }
    const auto end = Clock::now();
    if (!loaded) {
      state.SkipWithError("mpv did not load the URL");
      break;
    }
    keep("raw mpv " + path, start, end, *server);
  }
}

void Stack(benchmark::State& state, const std::string& path) {
  ApplicationRunLoop loop;
  TemporaryHome home;
  auto engine = RealEngine::install(RealEngineSettings{});
  auto runtime = TestRuntime::make();
  auto heard = [&](ViewTag tag, const std::vector<std::string>& names) {
    const auto& events = runtime->events();
    return std::find_if(events.begin(), events.end(), [&](const auto& e) {
             return e.tag == tag && std::find(names.begin(), names.end(), e.name) != names.end();
           }) != events.end();
  };
  for (auto _ : state) {
    // An engine at rest, with its spare core made, as when a user picks a video.
    loop.runUntil([&] { return engine->spareCore() != nullptr; }, std::chrono::seconds(5));
    const ViewTag tag = runtime->createView();
    for (const char* name : {"onVideoLoad", "onVideoError"}) runtime->listen(tag, name);
    auto server = freshServer();
    const auto start = Clock::now();
    runtime->setProperty(tag, "src", Value{{"uri", server->urlFor(path)}, {"isNetwork", true}});
    loop.runUntil(
        [&] {
          return heard(tag, {"onVideoLoad", "onVideoError"});
        },
        std::chrono::seconds(30));
    const auto end = Clock::now();
    if (!heard(tag, {"onVideoLoad"})) {
      state.SkipWithError("the stack did not load the URL");
      break;
    }
    keep("stack " + path, start, end, *server);
    runtime->removeView(tag);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  runtime.reset();
  engine.reset();
  MediaEngine::setCurrent(nullptr);
}

BENCHMARK_CAPTURE(RawMpv, hls, std::string("hls/master.m3u8"))->Iterations(5);
BENCHMARK_CAPTURE(Stack, hls, std::string("hls/master.m3u8"))->Iterations(5);
BENCHMARK_CAPTURE(RawMpv, mp4, std::string("clip.mp4"))->Iterations(5);
BENCHMARK_CAPTURE(Stack, mp4, std::string("clip.mp4"))->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  media();
  if (!runBenchmarks(argc, argv)) return 1;
  // The figures depend on what else the machine runs.
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) {
    std::printf("load average: %.2f %.2f %.2f (%u processors)\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
  }
  for (const auto& [name, entry] : figures()) {
    std::printf("%s, last run (ms from the start, path):\n", name.c_str());
    for (const auto& [at, path] : entry.lastRun) std::printf("  %7.1f  %s\n", at, path.c_str());
  }
  std::printf(
      "| media | src to onVideoLoad | raw mpv loadfile to file-loaded | ratio (target <= 1.1x) "
      "| requests | raw mpv's (target: no more) |\n|---|---|---|---|---|---|\n");
  for (const char* path : {"hls/master.m3u8", "clip.mp4"}) {
    const auto stack = figures().find(std::string("stack ") + path);
    const auto raw = figures().find(std::string("raw mpv ") + path);
    if (stack == figures().end() || raw == figures().end()) continue;
    const double stackSeconds = median(stack->second.seconds);
    const double rawSeconds = median(raw->second.seconds);
    const double stackRequests = median(stack->second.requests);
    const double rawRequests = median(raw->second.requests);
    std::printf("| %s | %.3f s | %.3f s | %.2fx (%s) | %.0f | %.0f (%s) |\n", path, stackSeconds,
                rawSeconds, stackSeconds / rawSeconds,
                stackSeconds <= 1.1 * rawSeconds ? "met" : "missed", stackRequests, rawRequests,
                stackRequests <= rawRequests ? "met" : "missed");
  }
  return 0;
}
