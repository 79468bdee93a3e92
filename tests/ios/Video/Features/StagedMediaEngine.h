#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/engine/MediaEngine.h"

// An engine that does nothing by itself: the observer tests stage what an engine would
// report (item status, buffering, readiness for display, notifications) through the
// model's own report operations, so each test says exactly which change it delivers.
class StagedMediaEngine : public MediaEngine {
 public:
  void probe(const std::shared_ptr<AVURLAsset>& /*asset*/,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override {
    done(AVAssetContents{}, nullptr);
  }
  std::unique_ptr<MediaPlayback> createPlayback(
      const std::shared_ptr<AVPlayerItem>& /*item*/) override {
    return std::make_unique<Playback>();
  }
  void exportAsset(const MediaExportRequest& /*request*/, std::function<bool()> /*cancelled*/,
                   std::function<void(NSErrorPtr)> done) override {
    done(nullptr);
  }

 private:
  class Playback : public MediaPlayback {
   public:
    void attach(const std::shared_ptr<AVPlayer>& /*player*/) override {}
    void setEffectiveRate(float /*rate*/) override {}
    CMTime currentTime() const override { return kCMTimeZero; }
    std::optional<std::chrono::system_clock::time_point> currentDate() const override {
      return std::nullopt;
    }
    void seekToTime(CMTime /*time*/, CMTime /*before*/, CMTime /*after*/,
                    std::function<void(bool)> completion) override {
      if (completion) completion(true);
    }
    void cancelPendingSeeks() override {}
    void setVolume(float /*volume*/, bool /*muted*/) override {}
    void itemSettingsChanged() override {}
  };
};
