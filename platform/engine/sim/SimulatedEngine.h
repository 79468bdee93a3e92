#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/engine/sim/SimMedia.h"

class SimPlayback;

// The deterministic engine every test runs on. A catalog maps URL strings to SimMedia;
// time advances with the test loop's clock at the player's rate (the engine schedules one
// timer for the next thing that happens: a cue, timed metadata, an access log entry, the
// end); tests inject what the network and the screen would do.
//
//   auto engine = SimulatedEngine::install();
//   engine->add("https://example.com/a.m3u8", SimMedia().duration(10).video(1920, 1080));
//
// Loading: probing a URL takes its loadDelay; an unknown URL fails with
// NSURLErrorDomain -1100. An item becomes ready to play (then its buffer fills: buffer
// empty false, likely to keep up true) as soon as its asset has loaded, and its player's
// readyForDisplay becomes true when the media has video.
class SimulatedEngine : public MediaEngine, public std::enable_shared_from_this<SimulatedEngine> {
 public:
  // Makes an engine and installs it as MediaEngine::current().
  static std::shared_ptr<SimulatedEngine> install();

  void add(const std::string& url, SimMedia media);
  // The media for `url`; null when the catalog has none.
  const SimMedia* media(const std::string& url) const;
  // For a composition, the media its picture (else its sound) comes from, when known.
  const SimMedia* compositionSource(const AVAsset& asset) const;

  // --- Injection (main queue) ---
  // The buffer runs dry: buffer empty, not likely to keep up, then the stalled notification.
  // Time stops until resume().
  void stall(const std::shared_ptr<AVPlayerItem>& item);
  // The buffer refills: buffer empty false, likely to keep up true; time goes on.
  void resume(const std::shared_ptr<AVPlayerItem>& item);
  void setBuffering(const std::shared_ptr<AVPlayerItem>& item, bool bufferEmpty,
                    bool likelyToKeepUp);
  void setExternalPlaybackActive(const std::shared_ptr<AVPlayer>& player, bool active);
  void setReadyForDisplay(const std::shared_ptr<AVPlayer>& player, bool ready);
  // Posts the failure to play to the end with `error` and stops the item's time.
  void failToPlayToEnd(const std::shared_ptr<AVPlayerItem>& item, NSErrorPtr error);
  void addAccessLogEvent(const std::shared_ptr<AVPlayerItem>& item,
                         AVPlayerItemAccessLogEvent event);
  void setLoadedTimeRanges(const std::shared_ptr<AVPlayerItem>& item,
                           std::vector<CMTimeRange> ranges);
  void setSeekableTimeRanges(const std::shared_ptr<AVPlayerItem>& item,
                             std::vector<CMTimeRange> ranges);
  // Later exports fail with `error` (null: they succeed again).
  void failExportsWith(NSErrorPtr error) { exportError_ = std::move(error); }
  // Later exports end as cancelled by the system, reporting `error`; nullopt: they run again.
  void cancelExportsWith(std::optional<NSErrorPtr> error) { exportCancelError_ = std::move(error); }
  void setExportDelay(Duration delay) { exportDelay_ = delay; }

  // --- Inspection ---
  struct SeekRecord {
    const AVPlayerItem* item;
    CMTime requested;
    CMTime toleranceBefore;
    CMTime toleranceAfter;
    CMTime landed;
  };
  const std::vector<SeekRecord>& seeks() const { return seeks_; }
  const std::vector<MediaExportRequest>& exports() const { return exports_; }
  // How many times `url` was probed.
  int probeCount(const std::string& url) const;
  // The last volume and mute the item's playback was given.
  float playbackVolume(const std::shared_ptr<AVPlayerItem>& item) const;

  // --- MediaEngine ---
  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

  // For the playbacks.
  void recordSeek(SeekRecord record) { seeks_.push_back(record); }

 private:
  static SimPlayback* playbackOf(const std::shared_ptr<AVPlayerItem>& item);

  std::map<std::string, SimMedia> catalog_;
  std::map<std::string, int> probes_;
  std::vector<SeekRecord> seeks_;
  std::vector<MediaExportRequest> exports_;
  NSErrorPtr exportError_;
  std::optional<NSErrorPtr> exportCancelError_;
  Duration exportDelay_{0};
};
