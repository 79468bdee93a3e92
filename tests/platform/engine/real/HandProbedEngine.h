#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/real/RealEngineSettings.h"

// A MediaEngine that plays with mpv like the real engine but answers probes from contents
// written by hand for the test media: what a probe of those files finds. Any other file
// probes as an asset without tracks, so mpv alone decides whether it plays.
class HandProbedEngine : public MediaEngine {
 public:
  static std::shared_ptr<HandProbedEngine> install(RealEngineSettings settings);

  explicit HandProbedEngine(RealEngineSettings settings) : settings_(settings) {}

  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

 private:
  RealEngineSettings settings_;
};
