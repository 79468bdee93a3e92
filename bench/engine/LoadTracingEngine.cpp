/*
 * Wraps the real engine and notes the time of the steps of one load in a caller's LoadMarks, while
 * passing the calls on. Between beginLoad and endLoad, probe and createPlayback write into those
 * marks, and a playback made then keeps the pointer for its later attach. A second thread waits on
 * mpv's events and fills in the two marks that come from the core; endLoad joins it, so read those
 * two only after that.
 */
#include "bench/engine/LoadTracingEngine.h"

#include <mpv/client.h>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/engine/real/RealEngine.h"
#include "platform/engine/real/mpv/MpvHandle.h"

namespace {

using Clock = std::chrono::steady_clock;

// The real engine's playback, with the moment it was attached (when it sends loadfile).
class TracingPlayback : public MediaPlayback {
 public:
  TracingPlayback(std::unique_ptr<MediaPlayback> inner, LoadMarks* marks)
      : inner_(std::move(inner)), marks_(marks) {}
  void attach(const std::shared_ptr<AVPlayer>& player) override {
    inner_->attach(player);
    // Taken once the inner attach has returned, so its time counts. A null player or a repeated
    // attach leaves the mark as it was.
    if (player && marks_ && !marks_->loadfile) marks_->loadfile = Clock::now();
  }
  void setEffectiveRate(float rate) override { inner_->setEffectiveRate(rate); }
  CMTime currentTime() const override { return inner_->currentTime(); }
  std::optional<std::chrono::system_clock::time_point> currentDate() const override {
    return inner_->currentDate();
  }
  void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                  std::function<void(bool)> completion) override {
    inner_->seekToTime(time, toleranceBefore, toleranceAfter, std::move(completion));
  }
  void cancelPendingSeeks() override { inner_->cancelPendingSeeks(); }
  void setVolume(float volume, bool muted) override { inner_->setVolume(volume, muted); }
  void itemSettingsChanged() override { inner_->itemSettingsChanged(); }

 private:
  std::unique_ptr<MediaPlayback> inner_;
  // Not owned, and null when made outside a load. The marks must outlive this playback, since
  // endLoad doesn't clear this copy.
  LoadMarks* marks_;
};

}  // namespace

LoadTracingEngine::LoadTracingEngine(std::shared_ptr<RealEngine> engine)
    : engine_(std::move(engine)) {}

LoadTracingEngine::~LoadTracingEngine() {
  // Destroying a std::thread that is still joinable would terminate the program.
  endLoad();
}

void LoadTracingEngine::beginLoad(LoadMarks& marks) {
  // Joins the previous watcher first, as assigning to a joinable std::thread also terminates.
  endLoad();
  marks_ = &marks;
  const MpvHandle* spare = engine_->spareCore();
  // Without a spare core, startFile and fileLoaded stay empty, but the other marks are still
  // taken.
  if (!spare) return;
  // A client handle of our own on the core: mpv sends every client the core's events, so
  // the watcher sees the load's without taking any from the engine.
  mpv_handle* client = mpv_create_client(spare->raw(), "load-trace");
  if (!client) return;
  watcher_ = std::thread([client, &marks] {
    for (;;) {
      // Five seconds without an event gives MPV_EVENT_NONE, which ends the watch, so the join in
      // endLoad can't hang on a silent core.
      mpv_event* event = mpv_wait_event(client, 5);
      if (event->event_id == MPV_EVENT_START_FILE && !marks.startFile) {
        marks.startFile = Clock::now();
      } else if (event->event_id == MPV_EVENT_FILE_LOADED) {
        marks.fileLoaded = Clock::now();
        break;
      } else if (event->event_id == MPV_EVENT_SHUTDOWN || event->event_id == MPV_EVENT_NONE ||
                 event->event_id == MPV_EVENT_END_FILE) {
        break;
      }
    }
    // The core is stopped only once every client has gone.
    mpv_destroy(client);
  });
}

void LoadTracingEngine::endLoad() {
  if (watcher_.joinable()) watcher_.join();
  observations_.clear();
  marks_ = nullptr;
}

void LoadTracingEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                              std::function<void(AVAssetContents, NSErrorPtr)> done) {
  if (marks_ && !marks_->probeAsked) marks_->probeAsked = Clock::now();
  // The answer may come after endLoad or during another load, so it is credited to the load that
  // asked.
  LoadMarks* marks = marks_;
  engine_->probe(asset,
                 [marks, done = std::move(done)](AVAssetContents contents, NSErrorPtr error) {
                   if (marks && !marks->probeDone) marks->probeDone = Clock::now();
                   done(std::move(contents), std::move(error));
                 });
}

std::unique_ptr<MediaPlayback> LoadTracingEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  if (LoadMarks* marks = marks_) {
    // Registered before the inner playback exists, so a status change made while creating it is
    // not missed.
    observations_.push_back(item->status.observe(
        ObservingOptions::New, [marks](const ObservedChange<AVPlayerItemStatus>& change) {
          if (change.newValue == AVPlayerItemStatusReadyToPlay && !marks->itemReady) {
            marks->itemReady = Clock::now();
          }
        }));
  }
  return std::make_unique<TracingPlayback>(engine_->createPlayback(item), marks_);
}

void LoadTracingEngine::exportAsset(const MediaExportRequest& request,
                                    std::function<bool()> cancelled,
                                    std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  engine_->exportAsset(request, std::move(cancelled), std::move(done));
}
