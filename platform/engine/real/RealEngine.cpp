#include "platform/engine/real/RealEngine.h"

#include "platform/core/RunLoop.h"
#include "platform/engine/real/EngineLibraryLog.h"
#include "platform/engine/real/FfmpegExport.h"
#include "platform/engine/real/FfmpegProbe.h"
#include "platform/engine/real/MpvPlayback.h"

std::shared_ptr<RealEngine> RealEngine::install(RealEngineSettings settings) {
  auto engine = std::make_shared<RealEngine>(settings);
  MediaEngine::setCurrent(engine);
  return engine;
}

RealEngine::RealEngine(RealEngineSettings settings)
    : settings_(settings), spares_(std::make_shared<SpareMpvCore>(settings)) {
  EngineLibraryLog::claimFfmpegLog();
  if (RunLoop::hasCurrent()) spares_->prepare();
}

void RealEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                       std::function<void(AVAssetContents, NSErrorPtr)> done) {
  FfmpegProbe::probe(asset, std::move(done));
}

std::unique_ptr<MediaPlayback> RealEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  // Normally there is a spare already; this covers an engine installed before the
  // application's loop and an item that went before it had loaded.
  spares_->prepare();
  std::weak_ptr<SpareMpvCore> weakSpares = spares_;
  // An item that outlives the engine starts a core of its own.
  auto take = [weakSpares, settings = settings_] {
    auto spares = weakSpares.lock();
    return spares ? spares->take() : MpvHandle::create(settings);
  };
  auto settled = [weakSpares] {
    if (auto spares = weakSpares.lock()) spares->prepare();
  };
  MpvPlayback::CoreSource source{std::move(take), std::move(settled)};
  return std::make_unique<MpvPlayback>(item, settings_, std::move(source));
}

void RealEngine::exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                             std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  FfmpegExport::run(request, std::move(cancelled), std::move(done));
}
