#include "platform/engine/real/RealEngine.h"

#include "platform/engine/real/FfmpegExport.h"
#include "platform/engine/real/FfmpegProbe.h"
#include "platform/engine/real/MpvPlayback.h"

std::shared_ptr<RealEngine> RealEngine::install(RealEngineSettings settings) {
  auto engine = std::make_shared<RealEngine>(settings);
  MediaEngine::setCurrent(engine);
  return engine;
}

void RealEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                       std::function<void(AVAssetContents, NSErrorPtr)> done) {
  FfmpegProbe::probe(asset, std::move(done));
}

std::unique_ptr<MediaPlayback> RealEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  return std::make_unique<MpvPlayback>(item, settings_);
}

void RealEngine::exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                             std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  FfmpegExport::run(request, std::move(cancelled), std::move(done));
}
