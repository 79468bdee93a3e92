// A single hostile source on the real engine, from a server on 127.0.0.1:
//   - the 1 MB gzip body that inflates to 1 GiB, served as "video.mp4" with and without
//     Content-Encoding: gzip;
//   - a sideloaded WebVTT file of 1 GiB, made as it is sent (never stored), its length
//     announced or not.
// For each: the process's peak resident memory while the element loads (target: under
// 300 MiB), the time until the item fails or the text track is dropped (target: within 30 s),
// the error heard and whether it names the limit, and the resident memory once the element
// is gone.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench/engine_limits/LimitsBenchSupport.h"
#include "bench/engine_limits/LimitsMedia.h"
#include "platform/Foundation/DiagnosticsCapture.h"
#include "tests/support/LoopbackHttpListener.h"
#include "tests/support/OriginHttpServer.h"

namespace {

constexpr std::uint64_t kHugeSubtitle = 1ULL << 30;
constexpr double kPeakTargetMiB = 300;
constexpr double kSecondsTarget = 30;

// Answers every request by its path, whatever range it asks, and closes the connection:
//   /plain/video.mp4, /encoded/video.mp4   the gzip body (the second with Content-Encoding)
//   /announced/huge.vtt                    1 GiB of cues, Content-Length announced
//   /unannounced/huge.vtt                  the same without a length, until the reader goes
class HostileServer {
 public:
  HostileServer()
      : bomb_(readFile(limitsMedia().file("bomb.gz"))),
        cues_(cueChunk()),
        listener_("127.0.0.1", [this](int connection, const std::string& head) {
          return answer(connection, head);
        }) {}
  std::string urlFor(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  std::uint64_t bodyBytes() const { return bodyBytes_; }

 private:
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // 64 KiB of cues, again and again.
  static std::string cueChunk() {
    std::string chunk;
    for (long long n = 0; chunk.size() < 64 * 1024; ++n) {
      chunk += cueTiming(n * 1000, n * 1000 + 900) + "\nA line of a subtitle file without end\n\n";
    }
    return chunk;
  }
  bool send(int connection, std::string_view bytes) {
    if (!LoopbackHttpListener::sendAll(connection, bytes.data(), bytes.size())) return false;
    bodyBytes_ += bytes.size();
    return true;
  }
  bool answer(int connection, const std::string& head) {
    const std::string path = head.substr(4, head.find(' ', 4) - 4);
    if (path.ends_with("video.mp4")) {
      const bool encoded = path.starts_with("/encoded/");
      LoopbackHttpListener::sendAll(
          connection, "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                          std::to_string(bomb_.size()) + "\r\n" +
                          (encoded ? "Content-Encoding: gzip\r\n" : "") +
                          "Connection: close\r\n\r\n");
      send(connection, bomb_);
      return false;
    }
    const bool announced = path.starts_with("/announced/");
    LoopbackHttpListener::sendAll(
        connection, "HTTP/1.1 200 OK\r\nContent-Type: text/vtt\r\n" +
                        (announced ? "Content-Length: " + std::to_string(kHugeSubtitle) + "\r\n"
                                   : std::string()) +
                        "Connection: close\r\n\r\n");
    const std::string start = "WEBVTT\n\n";
    if (!send(connection, start)) return false;
    for (std::uint64_t sent = start.size(); sent < kHugeSubtitle;) {
      const std::size_t part =
          std::size_t(std::min<std::uint64_t>(cues_.size(), kHugeSubtitle - sent));
      if (!send(connection, std::string_view(cues_).substr(0, part))) return false;
      sent += part;
    }
    return false;
  }

  const std::string bomb_;
  const std::string cues_;
  std::atomic<std::uint64_t> bodyBytes_{0};
  LoopbackHttpListener listener_;
};

// Whether `text` names a size limit ("... the 32 MiB the player reads.").
bool namesALimit(const std::string& text) {
  return text.find("MiB") != std::string::npos || text.find("limit") != std::string::npos;
}

void keepCase(const std::string& name, bool settled, double seconds, double before, double peak,
              double after, const std::string& outcome, bool named, std::uint64_t sent) {
  keepFigure(name + ": peak resident memory", formatted("%.0f MiB", peak), "under 300 MiB",
             peak < kPeakTargetMiB);
  keepFigure(name + ": " + outcome,
             settled ? formatted("after %.2f s", seconds) : "not within 60 s",
             "within 30 s, naming the limit", settled && seconds < kSecondsTarget && named);
  // What the allocator still holds of the freed memory is given back to the system first.
  ::malloc_trim(0);
  const double trimmed = statusMiB("VmRSS");
  keepFigure(name + ": resident memory once the element is gone (after malloc_trim)",
             formatted("%.0f MiB", after) + " (" + formatted("%.0f MiB", trimmed) + ")",
             formatted("back near the %.0f MiB before it", before), trimmed < before + 30);
  keepFigure(name + ": bytes the server sent", formatted("%.1f MiB", double(sent) / (1 << 20)),
             "(what the player read)", true);
}

void GzipBody(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    LimitsStack stack;
    HostileServer server;
    const ViewTag tag = stack.element({"onVideoLoad", "onVideoError"});
    ::malloc_trim(0);
    const double before = statusMiB("VmRSS");
    resetPeakMemory();
    const auto start = BenchClock::now();
    stack.runtime->setProperty(tag, "src",
                               Value{{"uri", server.urlFor(path)}, {"isNetwork", true}});
    const auto* outcome =
        stack.waitFor(tag, {"onVideoLoad", "onVideoError"}, std::chrono::seconds(60));
    const double seconds = secondsSince(start);
    const double peak = statusMiB("VmHWM");
    std::string heard = !outcome ? "no answer"
                        : outcome->name == "onVideoError"
                            ? "the item failed: " + errorLine(*outcome)
                            : std::string("the item loaded");
    const bool failed = outcome && outcome->name == "onVideoError";
    stack.remove(tag);
    state.counters["peak_MiB"] = peak;
    keepCase("gzip body inflating to 1 GiB, " + path, failed, seconds, before, peak,
             statusMiB("VmRSS"), heard, failed, server.bodyBytes());
  }
}

void HugeSubtitle(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    LimitsStack stack;
    HostileServer server;
    OriginHttpServer content(limitsMedia().file(""), "127.0.0.1");
    // What the component prints for the script's developer.
    DiagnosticsCapture printed;
    const ViewTag tag = stack.element({"onVideoLoad", "onVideoError"});
    ::malloc_trim(0);
    const double before = statusMiB("VmRSS");
    resetPeakMemory();
    const auto start = BenchClock::now();
    stack.runtime->setProperty(tag, "textTracks",
                               Value::array({Value{{"title", "Huge"},
                                                   {"language", "en"},
                                                   {"type", "text/vtt"},
                                                   {"uri", server.urlFor(path)}}}));
    stack.runtime->setProperty(tag, "selectedTextTrack",
                               Value{{"type", "title"}, {"value", "Huge"}});
    stack.runtime->setProperty(tag, "src",
                               Value{{"uri", content.urlFor("clip.mp4")}, {"isNetwork", true}});
    const auto* outcome =
        stack.waitFor(tag, {"onVideoLoad", "onVideoError"}, std::chrono::seconds(60));
    const double seconds = secondsSince(start);
    bool dropped = false;
    std::string heard = "no answer";
    if (outcome && outcome->name == "onVideoLoad") {
      dropped = true;
      for (const auto& track : outcome->body.value("textTracks", Value::array())) {
        if (track.value("title", "") == "Huge") dropped = false;
      }
      heard = dropped ? "the text track was dropped" : "the text track was kept";
    } else if (outcome) {
      heard = "the item failed: " + errorLine(*outcome);
    }
    // What the engine reads of a track it kept comes after the load: the clip plays.
    stack.runtime->setProperty(tag, "paused", false);
    stack.runFor(std::chrono::seconds(3));
    const double peak = statusMiB("VmHWM");
    std::string said;
    for (const auto& line : printed.standardOutput()) {
      if (line.find("textTrack") != std::string::npos) said = line;
    }
    const bool named = namesALimit(heard) || namesALimit(said);
    if (!said.empty()) heard += "; log: \"" + said + "\"";
    stack.remove(tag);
    state.counters["peak_MiB"] = peak;
    keepCase("sideloaded WebVTT of 1 GiB, " + path,
             outcome && (dropped || outcome->name == "onVideoError"), seconds, before, peak,
             statusMiB("VmRSS"), heard, named, server.bodyBytes());
  }
}

BENCHMARK_CAPTURE(GzipBody, plain, std::string("/plain/video.mp4"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(GzipBody, encoded, std::string("/encoded/video.mp4"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(HugeSubtitle, announced, std::string("/announced/huge.vtt"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(HugeSubtitle, unannounced, std::string("/unannounced/huge.vtt"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
