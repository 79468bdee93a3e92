/*
 * Checks the asset and preset, hands a request to the current MediaEngine and turns its answer
 * into a final status. Each ending goes through one closure that stores the status and error
 * before it calls the handler, so the handler can read both from the session. Cancelling only
 * raises a flag, which is read when an export starts, through a callback given to the engine, and
 * again when the engine answers.
 */
#include "platform/AVFoundation/AVAssetExportSession.h"

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/core/Dispatch.h"

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::exportSessionWithAsset(
    std::shared_ptr<AVAsset> asset, const std::string& presetName) {
  if (!asset || !asset->isExportable()) return nullptr;
  if (presetName != AVAssetExportPresetHighestQuality &&
      presetName != AVAssetExportPresetMediumQuality &&
      presetName != AVAssetExportPresetPassthrough) {
    return nullptr;
  }
  return std::make_shared<AVAssetExportSession>(std::move(asset), presetName);
}

void AVAssetExportSession::exportAsynchronouslyWithCompletionHandler(
    std::function<void()> handler) {
  assertMainQueue();
  auto self = shared_from_this();
  // The captured `self` keeps the session alive until the last copy of this closure is gone.
  auto finish = [self, handler = std::move(handler)](AVAssetExportSessionStatus status,
                                                     NSErrorPtr error) {
    self->status_ = status;
    self->error_ = std::move(error);
    if (handler) handler();
  };
  if (cancelled_) {
    // Queued rather than called directly, so the handler does not run before this method has
    // returned.
    DispatchQueue::main().async([finish] { finish(AVAssetExportSessionStatusCancelled, nullptr); });
    return;
  }
  if (!outputURL_ || !outputFileType_) {
    auto error =
        NSError::make("AVFoundationErrorDomain", -11800, "The operation could not be completed",
                      "The export has no output URL or file type.");
    DispatchQueue::main().async(
        [finish, error] { finish(AVAssetExportSessionStatusFailed, error); });
    return;
  }
  status_ = AVAssetExportSessionStatusExporting;
  MediaExportRequest request{asset_,      videoComposition_, presetName_,
                             *outputURL_, *outputFileType_,  shouldOptimizeForNetworkUse_};
  MediaEngine::current().exportAsset(
      request, [self] { return self->cancelled_; },
      [self, finish](MediaExportOutcome outcome, NSErrorPtr error) {
        // A cancel raised before the engine answers wins over the outcome, even Completed, and the
        // engine's error is dropped.
        if (self->cancelled_) return finish(AVAssetExportSessionStatusCancelled, nullptr);
        switch (outcome) {
          case MediaExportOutcome::Cancelled:
            return finish(AVAssetExportSessionStatusCancelled, std::move(error));
          case MediaExportOutcome::Failed:
            return finish(AVAssetExportSessionStatusFailed, std::move(error));
          case MediaExportOutcome::Completed:
            break;
        }
        finish(AVAssetExportSessionStatusCompleted, nullptr);
      });
}

void AVAssetExportSession::cancelExport() {
  // The flag is not lowered again, so a later export on this session ends as cancelled too.
  cancelled_ = true;
}
