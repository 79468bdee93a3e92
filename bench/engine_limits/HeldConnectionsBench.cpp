// The network layer's loopback endpoint against another local process that opens 2,000
// connections to it and holds them, with the player's open-file limit at 1024: the processor
// time the player uses meanwhile (target: under half a core) and whether a new source still
// loads through the layer (target: it does).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "bench/engine_limits/ConnectionHolder.h"
#include "bench/engine_limits/LimitsBenchSupport.h"
#include "bench/engine_limits/LimitsMedia.h"
#include "platform/net/HttpLayer.h"
#include "tests/support/OriginHttpServer.h"

namespace {

constexpr int kConnections = 2000;
constexpr rlim_t kOpenFileLimit = 1024;

void HeldConnections(benchmark::State& state) {
  for (auto _ : state) {
    LimitsStack stack;
    OriginHttpServer content(limitsMedia().file(""), "127.0.0.1");
    // The layer listens from its first use on.
    const std::string& address = HttpLayer::shared().address();
    const auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    rlimit lowered = before;
    lowered.rlim_cur = kOpenFileLimit;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
      state.SkipWithError("the open-file limit cannot be lowered");
      break;
    }

    const double floodProcessor = processorSeconds();
    const auto floodStart = BenchClock::now();
    const auto held = connectionHolder().hold(port, kConnections);
    const double floodCores = (processorSeconds() - floodProcessor) / secondsSince(floodStart);

    // Held open: the player at rest.
    const double restProcessor = processorSeconds();
    const auto restStart = BenchClock::now();
    stack.runFor(std::chrono::seconds(5));
    const double restCores = (processorSeconds() - restProcessor) / secondsSince(restStart);
    const int closed = connectionHolder().closedByPeer();

    // A new source while they are still held.
    const ViewTag tag = stack.element({"onVideoLoad", "onVideoError"});
    const auto loadStart = BenchClock::now();
    stack.runtime->setProperty(tag, "src",
                               Value{{"uri", content.urlFor("clip.mp4")}, {"isNetwork", true}});
    const auto* outcome =
        stack.waitFor(tag, {"onVideoLoad", "onVideoError"}, std::chrono::seconds(30));
    const double loadSeconds = secondsSince(loadStart);
    const bool loaded = outcome && outcome->name == "onVideoLoad";
    stack.remove(tag);
    connectionHolder().release();
    ::setrlimit(RLIMIT_NOFILE, &before);

    state.counters["connected"] = held.connected;
    state.counters["cores_held"] = restCores;
    keepFigure("connections another process opened to the layer (of 2,000; open-file limit 1024)",
               std::to_string(held.connected) + " established, " + std::to_string(closed) +
                   " of them closed by the layer after 5 s",
               "(what the attack managed)", true);
    keepFigure("the player's processor use while the 2,000 were being opened",
               formatted("%.3f cores", floodCores), "under 0.5 core", floodCores < 0.5);
    keepFigure("the player's processor use over 5 s while they are held",
               formatted("%.3f cores", restCores), "under 0.5 core", restCores < 0.5);
    keepFigure(
        "a new source (an MP4 over HTTP) while they are held",
        loaded ? formatted("loaded in %.3f s", loadSeconds)
               : (outcome ? "failed: " + errorLine(*outcome) : std::string("no answer in 30 s")),
        "it loads", loaded);
  }
}

BENCHMARK(HeldConnections)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
