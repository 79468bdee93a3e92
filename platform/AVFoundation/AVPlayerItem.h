#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMediaSelection.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/AVFoundation/AVNavigationMarkersGroup.h"
#include "platform/AVFoundation/AVPlayerItemAccessLog.h"
#include "platform/AVFoundation/AVPlayerItemOutput.h"
#include "platform/AVFoundation/AVPlayerItemTrack.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreMedia/CMTimeRange.h"
#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURL.h"
#include "platform/core/Observable.h"

class AVPlayer;
class MediaPlayback;

enum AVPlayerItemStatus : int {
  AVPlayerItemStatusUnknown = 0,
  AVPlayerItemStatusReadyToPlay = 1,
  AVPlayerItemStatusFailed = 2,
};

// One playable presentation of an asset, with its own position, selection and outputs.
// It starts loading when it is first put in a player; the engine then assigns its
// observable properties (status, tracks, duration, buffering...) on the main queue.
// Main queue only. An item plays in one player at a time.
class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem> {
 public:
  using NSDate = std::chrono::system_clock::time_point;
  using SeekCompletion = std::function<void(bool finished)>;

  static std::shared_ptr<AVPlayerItem> playerItemWithAsset(std::shared_ptr<AVAsset> asset);
  static std::shared_ptr<AVPlayerItem> playerItemWithURL(const NSURL& url);

  explicit AVPlayerItem(std::shared_ptr<AVAsset> asset);
  ~AVPlayerItem();
  AVPlayerItem(const AVPlayerItem&) = delete;
  AVPlayerItem& operator=(const AVPlayerItem&) = delete;

  // --- Observable properties (assigned by the engine) ---
  Observable<AVPlayerItemStatus> status{AVPlayerItemStatusUnknown};
  Observable<bool> playbackBufferEmpty{true};
  Observable<bool> playbackLikelyToKeepUp{false};
  Observable<bool> playbackBufferFull{false};
  Observable<std::vector<std::shared_ptr<AVPlayerItemTrack>>> tracks;
  // Indefinite until known, and for live media.
  Observable<CMTime> duration{kCMTimeIndefinite};
  Observable<CGSize> presentationSize;
  Observable<std::vector<CMTimeRange>> loadedTimeRanges;
  Observable<std::vector<CMTimeRange>> seekableTimeRanges;
  Observable<bool> canPlayFastForward{false};
  Observable<bool> canPlaySlowForward{false};
  Observable<bool> canPlayReverse{false};
  Observable<bool> canPlayFastReverse{false};
  Observable<bool> canPlaySlowReverse{false};
  Observable<bool> canStepForward{false};
  Observable<bool> canStepBackward{false};

  const std::shared_ptr<AVAsset>& asset() const { return asset_; }
  // Why the item failed; null unless status is failed.
  const NSErrorPtr& error() const { return error_; }
  CMTime currentTime() const;
  // The calendar date of the current position; absent for media without dates.
  std::optional<NSDate> currentDate() const;

  // Seeks as AVPlayer::seekToTime does (exactly, without tolerances, for the short forms).
  void seekToTime(CMTime time, SeekCompletion completion = {});
  void seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                  SeekCompletion completion);
  void cancelPendingSeeks();

  // Where forward (reverse) playback ends; invalid means the end (start) of the media.
  CMTime forwardPlaybackEndTime() const { return forwardPlaybackEndTime_; }
  void setForwardPlaybackEndTime(CMTime time);
  CMTime reversePlaybackEndTime() const { return reversePlaybackEndTime_; }
  void setReversePlaybackEndTime(CMTime time);

  // Bits per second; 0 means no limit. A new limit set while the item plays reaches the engine
  // at once (the variant it chooses plays from there on).
  double preferredPeakBitRate() const { return preferredPeakBitRate_; }
  void setPreferredPeakBitRate(double bitsPerSecond);
  // Seconds; 0 lets the player choose.
  double preferredForwardBufferDuration() const { return preferredForwardBufferDuration_; }
  void setPreferredForwardBufferDuration(double seconds) {
    preferredForwardBufferDuration_ = seconds;
  }

  const std::vector<std::shared_ptr<AVMetadataItem>>& externalMetadata() const {
    return externalMetadata_;
  }
  void setExternalMetadata(std::vector<std::shared_ptr<AVMetadataItem>> items) {
    externalMetadata_ = std::move(items);
  }
  const std::vector<std::shared_ptr<AVNavigationMarkersGroup>>& navigationMarkerGroups() const {
    return navigationMarkerGroups_;
  }
  void setNavigationMarkerGroups(std::vector<std::shared_ptr<AVNavigationMarkersGroup>> groups) {
    navigationMarkerGroups_ = std::move(groups);
  }
  const std::shared_ptr<AVVideoComposition>& videoComposition() const { return videoComposition_; }
  // A composition set while the item plays reaches the engine at once.
  void setVideoComposition(std::shared_ptr<AVVideoComposition> composition) {
    videoComposition_ = std::move(composition);
    settingsChanged();
  }

  // Outputs, owned by the item; adding one twice keeps one.
  void addOutput(const std::shared_ptr<AVPlayerItemOutput>& output);
  void removeOutput(const std::shared_ptr<AVPlayerItemOutput>& output);
  const std::vector<std::shared_ptr<AVPlayerItemOutput>>& outputs() const { return outputs_; }

  // A snapshot of the access log; null while it has no event.
  std::shared_ptr<AVPlayerItemAccessLog> accessLog() const;

  // Selects `option` in `group` (null clears the group's selection). An option that is not
  // in the group is ignored.
  void selectMediaOption(const std::shared_ptr<AVMediaSelectionOption>& option,
                         const std::shared_ptr<AVMediaSelectionGroup>& group);
  // Selects what the user's preferences choose: the group's default option.
  void selectMediaOptionAutomaticallyInMediaSelectionGroup(
      const std::shared_ptr<AVMediaSelectionGroup>& group);
  std::shared_ptr<AVMediaSelection> currentMediaSelection() const;

  // --- Engine side: how the engine reports, on the main queue ---
  // The player this item is current in; null when none.
  std::shared_ptr<AVPlayer> player() const { return player_.lock(); }
  MediaPlayback* playback() const { return playback_.get(); }
  // Readiness: error stays null. Failure: `error` is kept and status becomes failed.
  void reportStatus(AVPlayerItemStatus newStatus, NSErrorPtr failure = nullptr);
  // Buffer state; the player re-evaluates its timeControlStatus after the assignments.
  void reportBuffering(bool bufferEmpty, bool likelyToKeepUp);
  // Makes the item's tracks from the asset's (all enabled) and assigns `tracks`.
  void reportTracks(const std::vector<std::shared_ptr<AVAssetTrack>>& assetTracks);
  // Selects each group's default option (done once, when the asset has loaded).
  void resetMediaSelection();
  // Whether the item's subtitles were chosen since its media selection was last reset: an
  // option (or none) selected in its legible group, automatically or not, or one of its
  // legible tracks enabled or disabled. An engine may hold a picture whose subtitles are
  // still the media's defaults until then.
  bool legibleChoiceMade() const { return legibleChoiceMade_; }
  // Appends to the access log and posts AVPlayerItemNewAccessLogEntryNotification.
  void reportAccessLogEvent(AVPlayerItemAccessLogEvent event);
  // Playback reached the end time: the player applies its action at item end, then
  // AVPlayerItemDidPlayToEndTimeNotification is posted.
  void reportPlayedToEndTime();
  // Posts AVPlayerItemFailedToPlayToEndTimeNotification with the error.
  void reportFailedToPlayToEndTime(NSErrorPtr error);
  // Posts AVPlayerItemPlaybackStalledNotification.
  void reportPlaybackStalled();

  // --- Player side ---
  // Called by AVPlayer when the item becomes (or stops being, with null) its current item.
  void attachToPlayer(const std::shared_ptr<AVPlayer>& player);

 private:
  void settingsChanged();
  void postNotification(const std::string& name, std::map<std::string, std::any> userInfo = {});

  std::shared_ptr<AVAsset> asset_;
  NSErrorPtr error_;
  std::weak_ptr<AVPlayer> player_;
  std::unique_ptr<MediaPlayback> playback_;
  CMTime forwardPlaybackEndTime_ = kCMTimeInvalid;
  CMTime reversePlaybackEndTime_ = kCMTimeInvalid;
  double preferredPeakBitRate_ = 0;
  double preferredForwardBufferDuration_ = 0;
  std::vector<std::shared_ptr<AVMetadataItem>> externalMetadata_;
  std::vector<std::shared_ptr<AVNavigationMarkersGroup>> navigationMarkerGroups_;
  std::shared_ptr<AVVideoComposition> videoComposition_;
  std::vector<std::shared_ptr<AVPlayerItemOutput>> outputs_;
  std::shared_ptr<AVPlayerItemAccessLog::Log> accessLogEvents_ =
      std::make_shared<AVPlayerItemAccessLog::Log>();
  AVMediaSelection::Selections selections_;
  // Groups of the selections, kept alive so the map's keys stay valid.
  std::vector<std::shared_ptr<AVMediaSelectionGroup>> selectionGroups_;
  bool legibleChoiceMade_ = false;
};
