#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/core/Observable.h"

class RealEngine;
class MpvHandle;

// When each step of one source load happened, as seen from outside the real engine.
struct LoadMarks {
  using TimePoint = std::chrono::steady_clock::time_point;
  TimePoint sourceSet;                   // the script set `src`
  std::optional<TimePoint> probeAsked;   // the model asked the engine to describe the asset
  std::optional<TimePoint> probeDone;    // the description (the core's) reached the main queue
  std::optional<TimePoint> loadfile;     // the item's playback was attached: mpv's loadfile sent
  std::optional<TimePoint> startFile;    // mpv began loading the file
  std::optional<TimePoint> fileLoaded;   // mpv's file-loaded
  std::optional<TimePoint> itemReady;    // the item's status became ready to play
  std::optional<TimePoint> onVideoLoad;  // the script heard onVideoLoad
};

// The real engine with every load's steps marked, for the load benchmark: descriptions and
// playbacks go to the real engine; the marks of the current load are written as the steps
// happen (main queue, apart from mpv's two, which a watcher thread takes from a client handle
// of its own on the core the item will get).
class LoadTracingEngine : public MediaEngine {
 public:
  explicit LoadTracingEngine(std::shared_ptr<RealEngine> engine);
  ~LoadTracingEngine() override;

  const std::shared_ptr<RealEngine>& engine() const { return engine_; }
  // Starts marking a load: watches the engine's spare core (the one the next item gets).
  void beginLoad(LoadMarks& marks);
  // Stops watching (joins the watcher) and lets the marks go.
  void endLoad();

  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

 private:
  std::shared_ptr<RealEngine> engine_;
  LoadMarks* marks_ = nullptr;
  std::thread watcher_;
  std::vector<ObservationHandle> observations_;
};
