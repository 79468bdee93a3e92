#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVMediaFormat.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreMedia/CMTimeRange.h"

class AVAsset;

using CMPersistentTrackID = std::int32_t;
inline constexpr CMPersistentTrackID kCMPersistentTrackID_Invalid = 0;

// One track of an asset: its media type, time range, size and language. Made by the engine
// when it probes an asset, or by a composition.
class AVAssetTrack {
 public:
  struct Description {
    CMPersistentTrackID trackID = kCMPersistentTrackID_Invalid;
    AVMediaType mediaType;
    CMTimeRange timeRange = kCMTimeRangeZero;
    CGSize naturalSize;
    std::optional<std::string> languageCode;
    std::optional<std::string> extendedLanguageTag;
    // Characteristics beyond the one implied by the media type.
    std::vector<AVMediaCharacteristic> mediaCharacteristics;
    bool playable = true;
    // Whatever the engine that made the track needs to find its media again.
    std::shared_ptr<const void> engineData;
  };

  AVAssetTrack(Description description, std::weak_ptr<AVAsset> asset)
      : description_(std::move(description)), asset_(std::move(asset)) {}
  virtual ~AVAssetTrack() = default;

  static std::shared_ptr<AVAssetTrack> make(Description description,
                                            std::weak_ptr<AVAsset> asset = {}) {
    return std::make_shared<AVAssetTrack>(std::move(description), std::move(asset));
  }

  // The asset this track belongs to; null once the asset is gone.
  std::shared_ptr<AVAsset> asset() const { return asset_.lock(); }
  CMPersistentTrackID trackID() const { return description_.trackID; }
  const AVMediaType& mediaType() const { return description_.mediaType; }
  virtual CMTimeRange timeRange() const { return description_.timeRange; }
  virtual CGSize naturalSize() const { return description_.naturalSize; }
  const std::optional<std::string>& languageCode() const { return description_.languageCode; }
  const std::optional<std::string>& extendedLanguageTag() const {
    return description_.extendedLanguageTag;
  }
  bool isPlayable() const { return description_.playable; }
  bool hasMediaCharacteristic(const AVMediaCharacteristic& characteristic) const {
    if (AVMediaCharacteristicForMediaType(mediaType()) == characteristic) return true;
    const auto& list = description_.mediaCharacteristics;
    return std::find(list.begin(), list.end(), characteristic) != list.end();
  }
  const std::shared_ptr<const void>& engineData() const { return description_.engineData; }

  void setAsset(std::weak_ptr<AVAsset> asset) { asset_ = std::move(asset); }

 protected:
  Description description_;
  std::weak_ptr<AVAsset> asset_;
};
