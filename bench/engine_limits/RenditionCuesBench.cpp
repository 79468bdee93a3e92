// An HLS stream whose WebVTT subtitle rendition holds 100,000 cues, loaded on the real engine
// from a server on 127.0.0.1, beside the same stream with a rendition of 3 cues: the main
// queue's longest gap while the rendition is read and assembled into one document, from
// setting `src` to onVideoLoad and a second after (target: a few milliseconds, 5 ms here).
// A timer on the main queue asks to run every millisecond and measures the time between its
// runs; a gap is that time less the millisecond asked for. The longest three are printed
// with the moment each ended (from setting `src`), beside the moment of onVideoLoad: where the
// main queue waited. The rendition is shown (selectedTextTrack "en") or not (no selection):
// mpv decodes a shown rendition's cues when it is selected.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/engine_limits/LimitsBenchSupport.h"
#include "bench/engine_limits/LimitsMedia.h"
#include "platform/core/Dispatch.h"
#include "tests/support/OriginHttpServer.h"

namespace {

constexpr auto kTick = std::chrono::milliseconds(1);
constexpr double kLongestGapTargetMs = 5;

struct GapMeter {
  BenchClock::time_point last = BenchClock::now();
  std::vector<double> gapsMs;
  // Each gap's end, in seconds from `start`.
  std::vector<double> endsAt;
  BenchClock::time_point start = BenchClock::now();
  bool running = true;
};

void tick(const std::shared_ptr<GapMeter>& meter) {
  const auto now = BenchClock::now();
  meter->gapsMs.push_back(
      std::max(0.0, std::chrono::duration<double, std::milli>(now - meter->last - kTick).count()));
  meter->endsAt.push_back(std::chrono::duration<double>(now - meter->start).count());
  meter->last = now;
  if (meter->running) DispatchQueue::main().asyncAfter(kTick, [meter] { tick(meter); });
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

// The three longest gaps: "12.3 ms at 1.52 s, ...".
std::string longestGaps(const GapMeter& meter) {
  std::vector<std::size_t> order(meter.gapsMs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return meter.gapsMs[a] > meter.gapsMs[b]; });
  std::string text;
  for (std::size_t i = 0; i < std::min<std::size_t>(3, order.size()); ++i) {
    text += (text.empty() ? "" : ", ") + formatted("%.1f ms", meter.gapsMs[order[i]]) + " at " +
            formatted("%.2f s", meter.endsAt[order[i]]);
  }
  return text;
}

void RenditionCues(benchmark::State& state, const std::string& folder, bool shown) {
  for (auto _ : state) {
    LimitsStack stack;
    OriginHttpServer content(limitsMedia().file(folder), "127.0.0.1");
    const ViewTag tag = stack.element({"onVideoLoad", "onVideoError"});
    auto meter = std::make_shared<GapMeter>();
    DispatchQueue::main().async([meter] {
      meter->last = BenchClock::now();
      DispatchQueue::main().asyncAfter(kTick, [meter] { tick(meter); });
    });
    stack.runFor(std::chrono::milliseconds(20));
    meter->gapsMs.clear();
    meter->endsAt.clear();
    const auto start = BenchClock::now();
    meter->start = start;
    if (shown) {
      stack.runtime->setProperty(tag, "selectedTextTrack",
                                 Value{{"type", "language"}, {"value", "en"}});
    }
    stack.runtime->setProperty(tag, "src",
                               Value{{"uri", content.urlFor("master.m3u8")}, {"isNetwork", true}});
    const auto* outcome =
        stack.waitFor(tag, {"onVideoLoad", "onVideoError"}, std::chrono::seconds(60));
    const double loadSeconds = secondsSince(start);
    stack.runFor(std::chrono::seconds(1));
    meter->running = false;
    const double longest = quantile(meter->gapsMs, 1.0);
    const double p99 = quantile(meter->gapsMs, 0.99);
    const bool loaded = outcome && outcome->name == "onVideoLoad";
    std::size_t textTracks = 0;
    if (loaded) textTracks = outcome->body.value("textTracks", Value::array()).size();
    const std::string gaps = longestGaps(*meter);
    stack.remove(tag);
    state.counters["longest_gap_ms"] = longest;
    const std::string name = "subtitle rendition " + folder + (shown ? ", shown" : ", not shown");
    keepFigure(
        name +
            ": the main queue's longest gap (99th percentile) from src to a second "
            "after onVideoLoad",
        formatted("%.1f ms", longest) + " (" + formatted("%.2f ms", p99) + "); longest: " + gaps,
        "within 5 ms", loaded && longest <= kLongestGapTargetMs);
    keepFigure(name + ": src to onVideoLoad",
               loaded ? formatted("%.2f s", loadSeconds) + ", " + std::to_string(textTracks) +
                            " text track(s)"
                      : (outcome ? "failed: " + errorLine(*outcome) : std::string("no answer")),
               "(it loads)", loaded);
  }
}

BENCHMARK_CAPTURE(RenditionCues, cues_3_shown, std::string("cues-3"), true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RenditionCues, cues_100k_not_shown, std::string("cues-100k"), false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RenditionCues, cues_100k_shown, std::string("cues-100k"), true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
