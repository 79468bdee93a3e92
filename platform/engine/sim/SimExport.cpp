// The simulated engine's exports: a small text file at the output URL that records what was
// exported, so tests can read back the source, the settings and whether a filter applied.

#include <fstream>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/sim/SimulatedEngine.h"

void SimulatedEngine::exportAsset(const MediaExportRequest& request,
                                  std::function<bool()> cancelled,
                                  std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  // Recorded before the outcome is known, so cancelled and failed exports are listed as well.
  exports_.push_back(request);
  std::weak_ptr<SimulatedEngine> weakSelf = weak_from_this();
  // The weak reference keeps a waiting export from holding the engine alive.
  DispatchQueue::main().asyncAfter(exportDelay_, [weakSelf, request, cancelled, done] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Asked once, after the delay, so a cancellation made while waiting counts and wins over both
    // configured errors below.
    if (cancelled()) return done(MediaExportOutcome::Cancelled, nullptr);
    if (self->exportCancelError_) {
      return done(MediaExportOutcome::Cancelled, *self->exportCancelError_);
    }
    if (self->exportError_) return done(MediaExportOutcome::Failed, self->exportError_);
    // The asset is loaded first because its duration is written below. A load error ends the
    // export before the output file is opened.
    request.asset->loadValuesAsynchronously([request, done](const NSErrorPtr& error) {
      if (error) return done(MediaExportOutcome::Failed, error);
      // Null for an asset of another kind, which is then recorded as "composition".
      auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(request.asset);
      std::ofstream file(request.outputURL.path(), std::ios::binary | std::ios::trunc);
      file << "simulated export\nsource "
           << (urlAsset ? urlAsset->URL().absoluteString() : std::string("composition"))
           << "\npreset " << request.presetName << "\ntype " << request.outputFileType
           << "\nduration " << CMTimeGetSeconds(request.asset->duration()) << "\nfiltered "
           << (request.videoComposition ? "yes" : "no") << "\nnetwork optimized "
           << (request.shouldOptimizeForNetworkUse ? "yes" : "no") << "\n";
      // Stream errors stay set, so one test after closing covers a failed open, a failed write and
      // a failed final flush. Testing before the close would miss text still in the buffer.
      file.close();
      if (!file) {
        return done(MediaExportOutcome::Failed,
                    NSError::make("NSCocoaErrorDomain", 4, "The file could not be saved.",
                                  "The folder does not exist or cannot be written."));
      }
      done(MediaExportOutcome::Completed, nullptr);
    });
  });
}
