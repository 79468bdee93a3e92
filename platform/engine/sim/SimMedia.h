#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/AVFoundation/AVPlayerItemAccessLogEvent.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/core/RunLoop.h"

// A subtitle line shown on the item's timeline from `start` to `end` seconds.
struct SimCue {
  double start = 0;
  double end = 0;
  std::string text;
};

// One track of simulated media. Cues belong to text tracks.
struct SimTrack {
  AVMediaType mediaType;
  std::optional<std::string> language;
  std::string name;
  CGSize size;
  bool isDefault = false;
  std::vector<SimCue> cues;
  // Bits per second of a variant's video track (0: not a variant).
  double dataRate = 0;
};

struct SimTimedMetadata {
  double time = 0;
  double duration = 0;
  std::vector<std::shared_ptr<AVMetadataItem>> items;
};

struct SimAccessLogEntry {
  double time = 0;
  AVPlayerItemAccessLogEvent event;
};

// A live playlist that grows: see SimMedia::liveWindow.
struct SimLiveWindow {
  double start = 0;
  double end = 0;
  double segment = 1;
  std::optional<double> endsAt;
};

struct SimFailure {
  std::string domain;
  std::int64_t code = 0;
  std::string description;
  std::optional<std::string> reason;  // the error's localized failure reason
};

// What the simulated engine plays for one URL, written as a chain:
//
//   SimMedia().duration(10).video(1920, 1080).audio("en", "English").audio("fr")
//       .text("en").cue(1, 3, "Hello").loadDelay(100ms)
//
// Times are seconds on the item's timeline; delays are on the test loop's clock.
class SimMedia {
 public:
  // Length of the media; live() makes it indefinite (no end).
  SimMedia& duration(double seconds) {
    duration_ = seconds;
    return *this;
  }
  SimMedia& live() {
    duration_.reset();
    return *this;
  }
  // Live media whose playlist grows, as a live HLS stream's does: it holds `start` to `end`
  // seconds when the item loads (its seekable range), and one more segment of `segment`
  // seconds every `segment` seconds of the clock. Playback starts three segments before the
  // newest segment's end (the live edge); playback that reaches the newest segment
  // waits for the next; a seek beyond the window lands at its end (the live edge). Once the
  // window reaches `endsAt` the playlist is complete, and the item ends at its end.
  SimMedia& liveWindow(double start, double end, double segment,
                       std::optional<double> endsAt = std::nullopt) {
    duration_.reset();
    liveWindow_ = SimLiveWindow{start, end, segment, endsAt};
    return *this;
  }
  SimMedia& video(double width, double height) {
    return track({AVMediaTypeVideo, std::nullopt, "", CGSize{width, height}, false, {}});
  }
  // One variant of media offered at several bit rates (an HLS master playlist's
  // EXT-X-STREAM-INF): a video track with its bit rate. The item plays the one its peak bit
  // rate chooses (see VariantChoice.h) and shows its size.
  SimMedia& variant(double bitsPerSecond, double width, double height) {
    return track(
        {AVMediaTypeVideo, std::nullopt, "", CGSize{width, height}, false, {}, bitsPerSecond});
  }
  // An audio track; each one is an option of the audible selection group (the first, or the
  // one marked defaultTrack(), is selected at first).
  SimMedia& audio(std::optional<std::string> language = std::nullopt, std::string name = "") {
    return track({AVMediaTypeAudio, std::move(language), std::move(name), {}, false, {}});
  }
  // A text track; each one is an option of the legible selection group (none is selected at
  // first unless marked defaultTrack()).
  SimMedia& text(std::optional<std::string> language = std::nullopt, std::string name = "") {
    return track({AVMediaTypeText, std::move(language), std::move(name), {}, false, {}});
  }
  SimMedia& subtitle(std::optional<std::string> language = std::nullopt, std::string name = "") {
    return track({AVMediaTypeSubtitle, std::move(language), std::move(name), {}, false, {}});
  }
  SimMedia& track(SimTrack track) {
    tracks_.push_back(std::move(track));
    return *this;
  }
  // Marks the last track its group's default option.
  SimMedia& defaultTrack() {
    if (!tracks_.empty()) tracks_.back().isDefault = true;
    return *this;
  }
  // A cue of the last text track.
  SimMedia& cue(double start, double end, std::string text) {
    for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it) {
      if (AVMediaCharacteristicForMediaType(it->mediaType) == AVMediaCharacteristicLegible) {
        it->cues.push_back(SimCue{start, end, std::move(text)});
        break;
      }
    }
    return *this;
  }
  // Timed metadata delivered to metadata outputs when playback reaches `time`.
  SimMedia& timedMetadata(double time, std::vector<std::shared_ptr<AVMetadataItem>> items,
                          double duration = 0) {
    timedMetadata_.push_back(SimTimedMetadata{time, duration, std::move(items)});
    return *this;
  }
  // An access log entry added when playback reaches `time` (0: as playback starts).
  SimMedia& accessLog(double time, double observedBitrate, double indicatedBitrate = -1) {
    AVPlayerItemAccessLogEvent event;
    event.observedBitrate = observedBitrate;
    event.indicatedBitrate = indicatedBitrate;
    accessLog_.push_back(SimAccessLogEntry{time, event});
    return *this;
  }
  // Loaded and seekable ranges (default: the whole media; nothing seekable for live media).
  SimMedia& loadedRange(double start, double end) {
    loadedRanges_.emplace_back(start, end);
    return *this;
  }
  SimMedia& seekableRange(double start, double end) {
    seekableRanges_.emplace_back(start, end);
    return *this;
  }
  // The calendar date of position zero; the item's currentDate follows its position.
  SimMedia& currentDate(std::chrono::system_clock::time_point atZero) {
    currentDate_ = atZero;
    return *this;
  }
  SimMedia& commonMetadata(std::vector<std::shared_ptr<AVMetadataItem>> items) {
    commonMetadata_ = std::move(items);
    return *this;
  }
  // Media that plays but cannot be exported (no export session can be made for it).
  SimMedia& exportable(bool exportable) {
    exportable_ = exportable;
    return *this;
  }
  // A join of two encodings at `time` seconds (an HLS EXT-X-DISCONTINUITY: an inserted
  // advertisement, say). Playback runs on across it, the position with it, to the media's
  // end; the keyframes of the encoding after it start at the join, so seeks with tolerance
  // land on multiples of the keyframe interval counted from the last join before them.
  SimMedia& discontinuity(double time) {
    discontinuities_.push_back(time);
    return *this;
  }
  // How long probing the URL takes.
  SimMedia& loadDelay(Duration delay) {
    loadDelay_ = delay;
    return *this;
  }
  // How long a seek takes to land.
  SimMedia& seekDelay(Duration delay) {
    seekDelay_ = delay;
    return *this;
  }
  // Seeks with tolerance land on a multiple of this when one lies within the tolerances.
  SimMedia& keyframeInterval(double seconds) {
    keyframeInterval_ = seconds;
    return *this;
  }
  // Loading fails with this error: the asset's loads and the item report it.
  SimMedia& failWith(std::int64_t code,
                     std::string description = "The operation could not be completed",
                     std::string domain = "AVFoundationErrorDomain",
                     std::optional<std::string> reason = std::nullopt) {
    failure_ = SimFailure{std::move(domain), code, std::move(description), std::move(reason)};
    return *this;
  }
  // Playback stops at `time` and the item posts a failure to play to its end.
  SimMedia& failToPlayToEndAt(double time, std::int64_t code,
                              std::string description = "Playback failed",
                              std::string domain = "AVFoundationErrorDomain",
                              std::optional<std::string> reason = std::nullopt) {
    playFailureTime_ = time;
    playFailure_ = SimFailure{std::move(domain), code, std::move(description), std::move(reason)};
    return *this;
  }
  // The asset offers no media selection groups (its tracks are still listed).
  SimMedia& withoutSelectionGroups() {
    selectionGroups_ = false;
    return *this;
  }
  // The video does not become ready for display by itself (see SimulatedEngine).
  SimMedia& manualReadyForDisplay() {
    autoReadyForDisplay_ = false;
    return *this;
  }
  SimMedia& canPlayReverse(bool can) {
    canPlayReverse_ = can;
    return *this;
  }

  // Reads, for the engine.
  const std::optional<double>& duration() const { return duration_; }
  const std::optional<SimLiveWindow>& liveWindow() const { return liveWindow_; }
  const std::vector<SimTrack>& tracks() const { return tracks_; }
  const std::vector<SimTimedMetadata>& timedMetadata() const { return timedMetadata_; }
  const std::vector<SimAccessLogEntry>& accessLog() const { return accessLog_; }
  const std::vector<std::pair<double, double>>& loadedRanges() const { return loadedRanges_; }
  const std::vector<std::pair<double, double>>& seekableRanges() const { return seekableRanges_; }
  const std::optional<std::chrono::system_clock::time_point>& currentDate() const {
    return currentDate_;
  }
  bool exportable() const { return exportable_; }
  const std::vector<std::shared_ptr<AVMetadataItem>>& commonMetadata() const {
    return commonMetadata_;
  }
  Duration loadDelay() const { return loadDelay_; }
  Duration seekDelay() const { return seekDelay_; }
  double keyframeInterval() const { return keyframeInterval_; }
  const std::vector<double>& discontinuities() const { return discontinuities_; }
  const std::optional<SimFailure>& failure() const { return failure_; }
  const std::optional<double>& playFailureTime() const { return playFailureTime_; }
  const std::optional<SimFailure>& playFailure() const { return playFailure_; }
  bool selectionGroups() const { return selectionGroups_; }
  bool autoReadyForDisplay() const { return autoReadyForDisplay_; }
  bool canPlayReverse() const { return canPlayReverse_; }

 private:
  std::optional<double> duration_ = 0.0;
  std::optional<SimLiveWindow> liveWindow_;
  std::vector<SimTrack> tracks_;
  std::vector<SimTimedMetadata> timedMetadata_;
  std::vector<SimAccessLogEntry> accessLog_;
  std::vector<std::pair<double, double>> loadedRanges_;
  std::vector<std::pair<double, double>> seekableRanges_;
  std::optional<std::chrono::system_clock::time_point> currentDate_;
  std::vector<std::shared_ptr<AVMetadataItem>> commonMetadata_;
  bool exportable_ = true;
  Duration loadDelay_{0};
  Duration seekDelay_{0};
  double keyframeInterval_ = 0;
  std::vector<double> discontinuities_;
  std::optional<SimFailure> failure_;
  std::optional<double> playFailureTime_;
  std::optional<SimFailure> playFailure_;
  bool selectionGroups_ = true;
  bool autoReadyForDisplay_ = true;
  bool canPlayReverse_ = true;
};
