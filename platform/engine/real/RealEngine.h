#pragma once

#include <memory>

#include "platform/engine/MediaEngine.h"
#include "platform/engine/real/RealEngineSettings.h"

// The engine the application plays real media with: assets are probed with the FFmpeg
// libraries, items play with libmpv (one core per item, see MpvPlayback), exports are
// written with the FFmpeg libraries.
class RealEngine : public MediaEngine {
 public:
  // Makes an engine and installs it as MediaEngine::current(). Main queue.
  static std::shared_ptr<RealEngine> install(RealEngineSettings settings);

  explicit RealEngine(RealEngineSettings settings) : settings_(settings) {}
  const RealEngineSettings& settings() const { return settings_; }

  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

 private:
  RealEngineSettings settings_;
};
