// Saving a 60-second 720p MP4 without a filter through the real engine's export (FfmpegExport,
// as the save command reaches it) against `ffmpeg -c copy` of the same file, in one run. Both
// copy every stream into a new MP4; the ratio printed at the end is the export's throughput
// relative to the command's (higher is better; the goal is at least 0.9).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/FfmpegExport.h"

namespace {

// The source file, made once; removed with its folder at exit.
struct Media {
  Media() {
    std::printf("Making a 60 s 720p MP4 with the ffmpeg command...\n");
    makeBenchClip(source, BenchClip{"testsrc2", "1280x720", 30, 60, 60});
  }
  BenchScratchDirectory directory{"kavri-bench-export"};
  std::string source = directory.file("source.mp4");
};

const Media& media() {
  static const Media made;
  return made;
}

std::string output(const char* name) {
  return media().directory.file(name);
}

void removeOutput(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

double gExportSeconds = 0;
double gCommandSeconds = 0;

// Times `copy` (which writes `destination` and answers whether it succeeded) once per
// iteration and leaves the mean in `mean`.
template <class Copy>
void timeCopies(benchmark::State& state, const std::string& destination, double& mean, Copy copy) {
  double total = 0;
  for (auto _ : state) {
    removeOutput(destination);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = copy();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the copy failed");
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations() > 0) mean = total / static_cast<double>(state.iterations());
  removeOutput(destination);
}

void BM_FfmpegExportCopy(benchmark::State& state) {
  ApplicationRunLoop loop;
  const std::string destination = output("export.mp4");
  timeCopies(state, destination, gExportSeconds, [&] {
    MediaExportRequest request{AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media().source)),
                               nullptr,
                               "AVAssetExportPresetHighestQuality",
                               NSURL::fileURLWithPath(destination),
                               AVFileTypeMPEG4,
                               false};
    std::optional<MediaExportOutcome> outcome;
    FfmpegExport::run(
        request, [] { return false; },
        [&](MediaExportOutcome result, NSErrorPtr) { outcome = result; });
    loop.runUntil([&] { return outcome.has_value(); }, std::chrono::minutes(5));
    return outcome == MediaExportOutcome::Completed;
  });
}

void BM_FfmpegCommandCopy(benchmark::State& state) {
  const std::string destination = output("command.mp4");
  timeCopies(state, destination, gCommandSeconds, [&] {
    return runFfmpeg({"-i", media().source, "-map", "0", "-c", "copy", destination}) == 0;
  });
}

BENCHMARK(BM_FfmpegExportCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FfmpegCommandCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  media();
  if (!runBenchmarks(argc, argv)) return 1;
  if (gExportSeconds > 0 && gCommandSeconds > 0) {
    std::printf(
        "Save throughput, FfmpegExport / ffmpeg -c copy: %.2f (target at least 0.9; "
        "%.0f ms against %.0f ms per 60 s 720p file)\n",
        gCommandSeconds / gExportSeconds, gExportSeconds * 1000, gCommandSeconds * 1000);
  }
  return 0;
}
