// How many HTTP requests reach the server before the script hears onVideoLoad, for an HLS
// stream (a master playlist, two variant playlists, 2 s segments) and a progressive MP4
// (+faststart), both served from a local server, against libmpv alone loading the same URL
// until MPV_EVENT_FILE_LOADED on a core configured as the engine's. The goal: the stack makes
// no more requests than raw mpv. Each figure is the median over the runs; the request lines of
// the last run are printed for each case.
#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/MpvHandle.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

// The served folder: clip.mp4 and an HLS stream under hls/.
struct Media {
  Media() { makeNetworkBenchMedia(directory); }
  BenchScratchDirectory directory{"kavri-bench-requests"};
};

const Media& media() {
  static const Media made;
  return made;
}

// Each load is served by a server of its own, so that a core still stopping from the load
// before cannot add to its count.
std::unique_ptr<FolderHttpServer> freshServer() {
  return std::make_unique<FolderHttpServer>(media().directory.file(""));
}

struct Counts {
  std::vector<double> requests;
  std::vector<std::string> lastRun;
};

std::map<std::string, Counts>& counts() {
  static std::map<std::string, Counts> values;
  return values;
}

double median(std::vector<double> samples) {
  if (samples.empty()) return -1;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void keep(const std::string& name, const FolderHttpServer& server) {
  auto& entry = counts()[name];
  entry.lastRun = server.requests();
  entry.requests.push_back(static_cast<double>(entry.lastRun.size()));
}

void RawMpv(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto core = MpvHandle::create(RealEngineSettings{});
    if (!core) std::abort();
    auto server = freshServer();
    const std::string url = server->urlFor(path);
    core->command({"loadfile", url, "replace"});
    bool loaded = false;
    for (;;) {
      mpv_event* event = mpv_wait_event(core->raw(), 30);
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        loaded = true;
        break;
      }
      if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_NONE) break;
    }
    if (!loaded) {
      state.SkipWithError("mpv did not load the URL");
      break;
    }
    keep("raw mpv " + path, *server);
  }
}

void Stack(benchmark::State& state, const std::string& path) {
  ApplicationRunLoop loop;
  TemporaryHome home;
  auto engine = RealEngine::install(RealEngineSettings{});
  auto runtime = TestRuntime::make();
  auto heard = [&](ViewTag tag) {
    const auto& events = runtime->events();
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.tag == tag && (e.name == "onVideoLoad" || e.name == "onVideoError");
    });
  };
  for (auto _ : state) {
    // An engine at rest, with its spare core made, as when a user picks a video.
    loop.runUntil([&] { return engine->spareCore() != nullptr; }, std::chrono::seconds(5));
    const ViewTag tag = runtime->createView();
    runtime->listen(tag, "onVideoLoad");
    runtime->listen(tag, "onVideoError");
    auto server = freshServer();
    const std::string url = server->urlFor(path);
    runtime->setProperty(tag, "src", Value{{"uri", url}, {"isNetwork", true}});
    loop.runUntil([&] { return heard(tag); }, std::chrono::seconds(30));
    const auto& events = runtime->events();
    const bool loaded = std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.tag == tag && e.name == "onVideoLoad";
    });
    if (!loaded) {
      state.SkipWithError("the stack did not load the URL");
      break;
    }
    keep("stack " + path, *server);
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
  for (const auto& [name, entry] : counts()) {
    std::printf("%s: %.0f requests before it loaded (median of %zu); last run:\n", name.c_str(),
                median(entry.requests), entry.requests.size());
    for (const auto& line : entry.lastRun) std::printf("    %s\n", line.c_str());
  }
  for (const char* path : {"hls/master.m3u8", "clip.mp4"}) {
    const auto stack = counts().find(std::string("stack ") + path);
    const auto raw = counts().find(std::string("raw mpv ") + path);
    if (stack == counts().end() || raw == counts().end()) continue;
    std::printf(
        "%s: stack %.0f requests before onVideoLoad, raw mpv %.0f before file-loaded "
        "(target: no more than raw mpv)\n",
        path, median(stack->second.requests), median(raw->second.requests));
  }
  return 0;
}
