// Saving a 720p MP4 through the real engine's export (FfmpegExport, as the save
// command reaches it) against the ffmpeg command doing the same to the same file, in one run:
//
//   copy:     a 60 s file, no filter; both copy every stream into a new MP4 (`ffmpeg -c copy`);
//   filtered: a 15 s file and a composition applying CISepiaTone; both run the video through
//             the same FFmpeg filter chain and encode it again with libx264 (preset veryfast,
//             CRF 18, the libraries' choice of threads), and copy the audio.
//
// The ratios printed at the end are the export's throughput relative to the command's (higher
// is better; the goal is at least 0.9). The command's time includes its process start.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/ffmpeg/FfmpegExport.h"
#include "platform/engine/real/ffmpeg/VideoFilterNames.h"
#include "tests/support/FilteringComposition.h"

namespace {

// The source file, made once; removed with its folder at exit.
struct Media {
  Media() {
    std::printf("Making a 60 s 720p MP4 with the ffmpeg command...\n");
    makeBenchClip(source, BenchClip{"testsrc2", "1280x720", 30, 60, 60});
    makeBenchClip(shortSource, BenchClip{"testsrc2", "1280x720", 30, 15, 60});
  }
  BenchScratchDirectory directory{"kavri-bench-export"};
  std::string source = directory.file("source.mp4");
  // Re-encoding takes about real time here: the filtered saves use a shorter file.
  std::string shortSource = directory.file("short.mp4");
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
double gFilteredExportSeconds = 0;
double gFilteredCommandSeconds = 0;

constexpr const char* kFilterName = "CISepiaTone";

// A composition applying kFilterName to the benchmark's 720p frames, as for a save.
std::shared_ptr<AVVideoComposition> sepiaComposition() {
  return filteringComposition(kFilterName, CGSizeMake(1280, 720));
}

// Saves the benchmark's source through FfmpegExport to `destination`; true when it completed.
bool exportThroughEngine(ApplicationRunLoop& loop, const std::string& source,
                         const std::string& destination,
                         std::shared_ptr<AVVideoComposition> composition) {
  MediaExportRequest request{AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(source)),
                             std::move(composition),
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
}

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
  timeCopies(state, destination, gExportSeconds,
             [&] { return exportThroughEngine(loop, media().source, destination, nullptr); });
}

void BM_FfmpegCommandCopy(benchmark::State& state) {
  const std::string destination = output("command.mp4");
  timeCopies(state, destination, gCommandSeconds, [&] {
    return runFfmpeg({"-i", media().source, "-map", "0", "-c", "copy", destination}) == 0;
  });
}

void BM_FfmpegExportFiltered(benchmark::State& state) {
  ApplicationRunLoop loop;
  const std::string destination = output("export-filtered.mp4");
  timeCopies(state, destination, gFilteredExportSeconds, [&] {
    return exportThroughEngine(loop, media().shortSource, destination, sepiaComposition());
  });
}

void BM_FfmpegCommandFiltered(benchmark::State& state) {
  const std::string destination = output("command-filtered.mp4");
  // The chain the engine runs for the composition (and the pixel format it encodes from).
  CIFilterRecord record;
  record.name = kFilterName;
  const std::string chain = ffmpegFilterForCIFilter(record).value() + ",format=yuv420p";
  timeCopies(state, destination, gFilteredCommandSeconds, [&] {
    return runFfmpeg({"-i", media().shortSource, "-map", "0", "-vf", chain, "-c:v", "libx264",
                      "-preset", "veryfast", "-crf", "18", "-c:a", "copy", destination}) == 0;
  });
}

BENCHMARK(BM_FfmpegExportCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FfmpegCommandCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FfmpegExportFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegCommandFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
  if (gFilteredExportSeconds > 0 && gFilteredCommandSeconds > 0) {
    std::printf(
        "Save through %s, FfmpegExport / ffmpeg with the same filter and encoder: %.2f (target "
        "at least 0.9; %.0f ms against %.0f ms per 15 s 720p file)\n",
        kFilterName, gFilteredCommandSeconds / gFilteredExportSeconds,
        gFilteredExportSeconds * 1000, gFilteredCommandSeconds * 1000);
  }
  return 0;
}
