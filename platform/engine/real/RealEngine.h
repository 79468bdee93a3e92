#pragma once

#include <map>
#include <memory>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/real/RealEngineSettings.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "platform/engine/real/mpv/SpareMpvCore.h"

// The engine the application plays real media with: items play with libmpv (one core per
// item, see MpvPlayback), exports are written with the FFmpeg libraries. An asset that an
// item plays is described by the mpv core that opens it (the media is opened once); any
// other asset (one loaded before it plays, a composition's source) is probed with the
// FFmpeg libraries.
//
// Starting an mpv core takes milliseconds of the main queue, so the engine keeps one
// started core in reserve (SpareMpvCore) and gives it to the next item; the reserve is
// refilled in the background once that item has loaded. The spare goes with the engine.
class RealEngine : public MediaEngine {
 public:
  // Makes an engine and installs it as MediaEngine::current(). Main queue.
  static std::shared_ptr<RealEngine> install(RealEngineSettings settings);

  // Starts preparing a spare core when a run loop is installed (otherwise at the first
  // playback).
  explicit RealEngine(RealEngineSettings settings);
  const RealEngineSettings& settings() const { return settings_; }
  // The core the next item will get, while it waits; for tests and diagnostics.
  const MpvHandle* spareCore() const { return spares_->spare(); }

  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

 private:
  RealEngineSettings settings_;
  std::shared_ptr<SpareMpvCore> spares_;
  // The playbacks that describe an asset they play, until the asset's description is asked
  // (the asset is only a key: its describer keeps it alive while it matters).
  std::shared_ptr<std::map<const AVAsset*, std::weak_ptr<MpvPlayback::Describer>>> describers_ =
      std::make_shared<std::map<const AVAsset*, std::weak_ptr<MpvPlayback::Describer>>>();
};
