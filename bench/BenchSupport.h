#pragma once

// What the benchmark executables under bench/ share: a scratch folder for the media they
// make, the media itself (made with the ffmpeg command), and the run of the benchmarks.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RunProgram.h"

// A fresh folder under the temporary directory, removed with its contents by the destructor.
class BenchScratchDirectory {
 public:
  explicit BenchScratchDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "no temporary folder for the benchmark media\n");
      std::abort();
    }
    path_ = pattern;
  }
  ~BenchScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchScratchDirectory(const BenchScratchDirectory&) = delete;
  BenchScratchDirectory& operator=(const BenchScratchDirectory&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A generated MP4: lavfi video `source` (e.g. "testsrc") in H.264 with a keyframe every
// `keyframeInterval` frames, and a 440 Hz tone in AAC.
struct BenchClip {
  const char* source;
  const char* size;  // "WIDTHxHEIGHT"
  int rate;
  int seconds;
  int keyframeInterval;
};

// Writes `clip` to `path` with the ffmpeg command; a benchmark cannot run without its media,
// so a failure ends the program.
inline void makeBenchClip(const std::string& path, const BenchClip& clip) {
  const std::string seconds = std::to_string(clip.seconds);
  const int status = runFfmpeg({"-f",
                                "lavfi",
                                "-i",
                                std::string(clip.source) + "=size=" + clip.size +
                                    ":rate=" + std::to_string(clip.rate) + ":duration=" + seconds,
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:duration=" + seconds,
                                "-c:v",
                                "libx264",
                                "-preset",
                                "veryfast",
                                "-pix_fmt",
                                "yuv420p",
                                "-g",
                                std::to_string(clip.keyframeInterval),
                                "-c:a",
                                "aac",
                                "-b:a",
                                "128k",
                                path});
  if (status != 0) {
    std::fprintf(stderr, "ffmpeg could not make %s (status %d)\n", path.c_str(), status);
    std::exit(1);
  }
}

// The network benchmarks' media in `directory`: clip.mp4 (10 s at 640x360, its index first)
// and, under hls/, master.m3u8 naming two variants (a/ and b/) of the clip in 2 s segments.
// A failure ends the program.
inline void makeNetworkBenchMedia(const BenchScratchDirectory& directory) {
  const std::string clip = directory.file("clip.mp4");
  makeBenchClip(directory.file("plain.mp4"), BenchClip{"testsrc", "640x360", 25, 10, 50});
  if (runFfmpeg({"-i", directory.file("plain.mp4"), "-c", "copy", "-movflags", "+faststart",
                 clip}) != 0) {
    std::exit(1);
  }
  for (const char* variant : {"a", "b"}) {
    const std::string folder = directory.file(std::string("hls/") + variant);
    std::filesystem::create_directories(folder);
    if (runFfmpeg({"-i", clip, "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_playlist_type",
                   "vod", folder + "/index.m3u8"}) != 0) {
      std::exit(1);
    }
  }
  std::ofstream(directory.file("hls/master.m3u8"))
      << "#EXTM3U\n"
         "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360\na/index.m3u8\n"
         "#EXT-X-STREAM-INF:BANDWIDTH=450000,RESOLUTION=640x360\nb/index.m3u8\n";
}

// Runs the benchmarks the command line selects; false when it has an argument that the
// benchmark library does not know.
inline bool runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}
