#include "platform/engine/real/RealEngine.h"

#include "platform/core/RunLoop.h"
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
  if (RunLoop::hasCurrent()) spares_->prepare();
}

void RealEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                       std::function<void(AVAssetContents, NSErrorPtr)> done) {
  spares_->prepare();
  FfmpegProbe::probe(asset, std::move(done));
}

std::unique_ptr<MediaPlayback> RealEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  spares_->prepare();
  // An item that outlives the engine starts its own core.
  std::weak_ptr<SpareMpvCore> spares = spares_;
  return std::make_unique<MpvPlayback>(item, settings_, [spares, settings = settings_] {
    auto live = spares.lock();
    return live ? live->take() : MpvHandle::create(settings);
  });
}

void RealEngine::exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                             std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  FfmpegExport::run(request, std::move(cancelled), std::move(done));
}
