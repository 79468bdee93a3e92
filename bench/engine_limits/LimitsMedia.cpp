/*
 * Generates the benchmarks' input files when limitsMedia() is first called; main makes that call
 * before running the benchmarks, so none of this work falls inside a measurement.
 */
#include "bench/engine_limits/LimitsMedia.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/HlsRenditionMedia.h"

namespace {

constexpr int kCuesPerSegment = 25'000;

void writeManyCues(const std::string& folder) {
  for (int segment = 0; segment < 4; ++segment) {
    std::ofstream out(folder + "/subs_" + std::to_string(segment) + ".vtt", std::ios::binary);
    out << "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n";
    for (int i = 0; i < kCuesPerSegment; ++i) {
      // Numbering runs on across segments, so cue times do too: segment 2, i = 5 gives n = 50,005,
      // shown from 00:08:20.050 to 00:08:20.058, 2 ms before the next cue.
      const long long n = static_cast<long long>(segment) * kCuesPerSegment + i;
      out << cueTiming(n * 10, n * 10 + 8) << "\nCue " << n << "\n\n";
    }
  }
}

}  // namespace

std::string cueTiming(long long start, long long end) {
  const auto stamp = [](long long ms) {
    char text[32];
    // Hours are not wrapped, unlike the other fields: 3,725,004 ms gives 01:02:05.004.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3'600'000,
                  ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return std::string(text);
  };
  return stamp(start) + " --> " + stamp(end);
}

LimitsMedia::LimitsMedia() {
  makeBenchClip(file("clip.mp4"), BenchClip{"testsrc", "320x240", 25, 2, 25});
  const std::string bomb = file("bomb.gz");
  // The zeros go through a pipe, so the full 1 GiB is never stored on disk.
  if (std::system(("head -c 1073741824 /dev/zero | gzip -9 > '" + bomb + "'").c_str()) != 0) {
    std::fprintf(stderr, "gzip could not make %s\n", bomb.c_str());
    std::exit(1);
  }
  for (const char* name : {"cues-3", "cues-100k"}) {
    std::filesystem::create_directories(file(name));
    if (!writeHlsRenditionMedia(file(name))) {
      std::fprintf(stderr, "ffmpeg could not make the HLS media\n");
      std::exit(1);
    }
  }
  // Must follow the loop above: opening each subs_N.vtt for writing truncates what is already
  // there.
  writeManyCues(file("cues-100k"));
}

const LimitsMedia& limitsMedia() {
  static const LimitsMedia made;
  return made;
}
