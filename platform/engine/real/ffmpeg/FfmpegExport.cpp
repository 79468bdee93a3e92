/*
 * Runs an export in three stages. The main queue checks the request and builds a write job, a
 * global queue writes that job to a temporary file and renames it, and the main queue reports the
 * outcome. One shared ExportState links them: a repeating poll on the main queue sets its stop
 * flag, which is handed to the writer, and the final report sets its finished flag, which ends the
 * poll.
 */
#include "platform/engine/real/ffmpeg/FfmpegExport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/Foundation/Diagnostics.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegWriter.h"
#include "platform/engine/real/ffmpeg/VideoFilterNames.h"

namespace {

constexpr auto kCancelPoll = std::chrono::milliseconds(100);
constexpr double kLongExportSeconds = 30;

using Done = std::function<void(MediaExportOutcome, NSErrorPtr)>;

// The URL asset an export reads: the asset itself, or the one behind a composition's video
// (else audio) track.
std::shared_ptr<AVURLAsset> sourceAsset(const std::shared_ptr<AVAsset>& asset) {
  // A composition is searched in two passes, all video tracks before any audio track, so a video
  // source wins even when an audio track is listed first. Segments without a source track are
  // skipped, and the first URL asset found is the answer. Null means there is no file to read.
  if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset)) return urlAsset;
  auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset);
  if (!composition) return nullptr;
  for (const auto& mediaType : {AVMediaTypeVideo, AVMediaTypeAudio}) {
    for (const auto& track : composition->compositionTracks()) {
      if (track->mediaType() != mediaType) continue;
      for (const auto& segment : track->segments()) {
        if (!segment.sourceTrack) continue;
        if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(segment.sourceTrack->asset())) {
          return urlAsset;
        }
      }
    }
  }
  return nullptr;
}

// Refusals found during run() are also reported through the queue, so `done` is not called before
// run() has returned.
void finishLater(const Done& done, MediaExportOutcome outcome, NSErrorPtr error) {
  DispatchQueue::main().async([done, outcome, error] { done(outcome, error); });
}

// Shared by the poll, the worker and the final report, each holding a reference. `stop` is atomic
// because the main queue writes it while the worker runs; `cancelled` is called on the main queue
// only.
struct ExportState {
  std::atomic<bool> stop{false};
  bool finished = false;  // main queue
  std::function<bool()> cancelled;
};

// Asks `cancelled` on the main queue until the export has finished; a yes stops the worker.
void pollCancellation(const std::shared_ptr<ExportState>& state) {
  // Each round schedules the next, and the block keeps the state alive meanwhile. After a yes the
  // polling ends without calling `done`: the outcome is still reported by the worker's last block,
  // once the writer has returned.
  DispatchQueue::main().asyncAfter(kCancelPoll, [state] {
    if (state->finished) return;
    if (state->cancelled && state->cancelled()) {
      state->stop = true;
      return;
    }
    pollCancellation(state);
  });
}

// The error_code overload does not throw, and a file that is not there is no error, so this can be
// called even when the writer created nothing.
void removeFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

void FfmpegExport::run(const MediaExportRequest& request, std::function<bool()> cancelled,
                       std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  assertMainQueue();
  // Asked before the request is checked, so an export that is already cancelled reports Cancelled
  // even if its output URL or file type would be refused.
  if (cancelled && cancelled()) return finishLater(done, MediaExportOutcome::Cancelled, nullptr);
  auto asset = sourceAsset(request.asset);
  if (!asset) {
    return finishLater(done, MediaExportOutcome::Failed,
                       FfmpegErrors::exportFailure("The asset has no media file to export."));
  }
  if (!request.outputURL.isFileURL()) {
    return finishLater(done, MediaExportOutcome::Failed,
                       FfmpegErrors::exportFailure("The output URL is not a file URL."));
  }
  std::string container;
  if (request.outputFileType == AVFileTypeMPEG4) {
    container = "mp4";
  } else if (request.outputFileType == AVFileTypeQuickTimeMovie) {
    container = "mov";
  } else {
    return finishLater(done, MediaExportOutcome::Failed,
                       FfmpegErrors::exportFailure("The output file type cannot be written."));
  }
  const std::string outputPath = request.outputURL.path();
  std::error_code error;
  if (std::filesystem::exists(outputPath, error)) {
    return finishLater(done, MediaExportOutcome::Failed,
                       NSError::make("AVFoundationErrorDomain", -11823, "Cannot Save",
                                     "A file already exists at the output URL."));
  }
  // The temporary file sits in the output's own folder, so the later rename stays on one file
  // system: clip.mp4 is written as clip.mp4.partial. That name no longer ends in the container's
  // extension, and the container is given separately.
  FfmpegWriteJob job{FfmpegSource::fromAsset(*asset),
                     outputPath + ".partial",
                     container,
                     std::nullopt,
                     request.shouldOptimizeForNetworkUse,
                     nullptr};
  if (request.videoComposition) {
    job.videoFilter = ffmpegFilterForVideoComposition(*request.videoComposition);
  }
  const std::string name = request.outputURL.lastPathComponent();
  // Takes the name by value, since the job moves to the worker and outlives this call. At 29
  // seconds nothing is logged, at 30 the lines begin.
  job.progress = [name](int percent, double seconds) {
    if (seconds >= kLongExportSeconds) {
      NSLog("Saving " + name + ": " + std::to_string(percent) + "% written");
    }
  };

  auto state = std::make_shared<ExportState>();
  state->cancelled = std::move(cancelled);
  pollCancellation(state);
  DispatchQueue::global().async([job = std::move(job), outputPath, state, done] {
    NSErrorPtr error;
    FfmpegWriteResult result = writeWithFfmpeg(job, state->stop, error);
    if (result == FfmpegWriteResult::Written) {
      std::error_code renameError;
      // The finished file appears under its final name in one step. If the rename fails, the
      // result becomes Failed, so the cleanup below removes the temporary file as well.
      std::filesystem::rename(job.outputPath, outputPath, renameError);
      if (renameError) {
        result = FfmpegWriteResult::Failed;
        error = FfmpegErrors::exportFailure(
            "The file could not be moved into place: " + renameError.message() + ".");
      }
    }
    if (result != FfmpegWriteResult::Written) removeFile(job.outputPath);
    DispatchQueue::main().async([state, done, result, error, outputPath] {
      // Set on the same queue as the poll and before `done`, so a poll still waiting returns
      // without asking `cancelled` again.
      state->finished = true;
      switch (result) {
        case FfmpegWriteResult::Written:
          // A cancel that came while the file was being finished still wins.
          if (state->cancelled && state->cancelled()) {
            // The rename has already happened, so the file to remove is the one at the output
            // path, not the temporary one.
            removeFile(outputPath);
            return done(MediaExportOutcome::Cancelled, nullptr);
          }
          return done(MediaExportOutcome::Completed, nullptr);
        case FfmpegWriteResult::Stopped:
          return done(MediaExportOutcome::Cancelled, nullptr);
        case FfmpegWriteResult::Failed:
          return done(MediaExportOutcome::Failed, error);
      }
    });
  });
}
