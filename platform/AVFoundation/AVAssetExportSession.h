#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/Foundation/NSURL.h"

inline const std::string AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline const std::string AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline const std::string AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";

enum AVAssetExportSessionStatus : int {
  AVAssetExportSessionStatusUnknown = 0,
  AVAssetExportSessionStatusWaiting = 1,
  AVAssetExportSessionStatusExporting = 2,
  AVAssetExportSessionStatusCompleted = 3,
  AVAssetExportSessionStatusFailed = 4,
  AVAssetExportSessionStatusCancelled = 5,
};

// Writes an asset to a file through the installed MediaEngine. Main queue only.
class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
 public:
  // Null when `presetName` is not a known preset or the asset cannot be exported.
  static std::shared_ptr<AVAssetExportSession> exportSessionWithAsset(
      std::shared_ptr<AVAsset> asset, const std::string& presetName);

  AVAssetExportSession(std::shared_ptr<AVAsset> asset, std::string presetName)
      : asset_(std::move(asset)), presetName_(std::move(presetName)) {}

  const std::shared_ptr<AVAsset>& asset() const { return asset_; }
  const std::string& presetName() const { return presetName_; }
  const std::optional<AVFileType>& outputFileType() const { return outputFileType_; }
  void setOutputFileType(AVFileType type) { outputFileType_ = std::move(type); }
  const std::optional<NSURL>& outputURL() const { return outputURL_; }
  void setOutputURL(NSURL url) { outputURL_ = std::move(url); }
  const std::shared_ptr<AVVideoComposition>& videoComposition() const { return videoComposition_; }
  void setVideoComposition(std::shared_ptr<AVVideoComposition> composition) {
    videoComposition_ = std::move(composition);
  }
  bool shouldOptimizeForNetworkUse() const { return shouldOptimizeForNetworkUse_; }
  void setShouldOptimizeForNetworkUse(bool optimize) { shouldOptimizeForNetworkUse_ = optimize; }

  AVAssetExportSessionStatus status() const { return status_; }
  const NSErrorPtr& error() const { return error_; }

  // Starts the export; `handler` runs once, on the main queue, when the status is completed,
  // failed (error set) or cancelled. Without an output URL or file type the export fails.
  // The session keeps itself alive until then.
  void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
  // A running export ends as cancelled; before it starts, it will not start.
  void cancelExport();

 private:
  std::shared_ptr<AVAsset> asset_;
  std::string presetName_;
  std::optional<AVFileType> outputFileType_;
  std::optional<NSURL> outputURL_;
  std::shared_ptr<AVVideoComposition> videoComposition_;
  bool shouldOptimizeForNetworkUse_ = false;
  AVAssetExportSessionStatus status_ = AVAssetExportSessionStatusUnknown;
  NSErrorPtr error_;
  bool cancelled_ = false;
};
