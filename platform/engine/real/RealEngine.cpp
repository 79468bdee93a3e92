/*
 * Installs the real engine and passes its work on: probes to FfmpegProbe, exports to FfmpegExport,
 * playback to MpvPlayback. Playbacks and engine share a store of spare mpv cores and a map of
 * describers by asset, through which a playback can answer a probe itself. The callbacks given to
 * a playback hold both weakly, so it may outlive the engine.
 */
#include "platform/engine/real/RealEngine.h"

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/RunLoop.h"
#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"
#include "platform/engine/real/ffmpeg/FfmpegExport.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "platform/engine/real/mpv/MpvPlayback.h"

std::shared_ptr<RealEngine> RealEngine::install(RealEngineSettings settings) {
  auto engine = std::make_shared<RealEngine>(settings);
  MediaEngine::setCurrent(engine);
  return engine;
}

RealEngine::RealEngine(RealEngineSettings settings)
    : settings_(settings),
      spares_(std::make_shared<SpareMpvCore>(settings, &MpvPlayback::makeCore)) {
  EngineLibraryLog::claimFfmpegLog();
  if (RunLoop::hasCurrent()) spares_->prepare();
}

void RealEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                       std::function<void(AVAssetContents, NSErrorPtr)> done) {
  // Keys are bare addresses, which a new asset may reuse once the old one is gone, so dead entries
  // are dropped before the lookup.
  std::erase_if(*describers_, [](const auto& entry) { return entry.second.expired(); });
  if (auto found = describers_->find(asset.get()); found != describers_->end()) {
    auto describer = found->second.lock();
    // Erased before the call, so a registration answers at most one probe and the call may change
    // the map.
    describers_->erase(found);
    if (describer) return (*describer)(std::move(done));
  }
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
    return spares ? spares->take() : MpvPlayback::makeCore(settings);
  };
  // Runs once the item has loaded or failed, so that making the next spare does not compete with
  // its load.
  auto settled = [weakSpares] {
    if (auto spares = weakSpares.lock()) spares->prepare();
  };
  std::weak_ptr<std::map<const AVAsset*, std::weak_ptr<MpvPlayback::Describer>>> weakDescribers =
      describers_;
  auto describe = [weakDescribers](const AVAsset* asset,
                                   std::weak_ptr<MpvPlayback::Describer> describer) {
    // A later registration for the same asset replaces the earlier one; with the engine gone,
    // nothing is recorded.
    if (auto describers = weakDescribers.lock()) (*describers)[asset] = std::move(describer);
  };
  MpvPlayback::CoreSource source{std::move(take), std::move(settled), std::move(describe)};
  return std::make_unique<MpvPlayback>(item, settings_, std::move(source));
}

void RealEngine::exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                             std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  FfmpegExport::run(request, std::move(cancelled), std::move(done));
}
