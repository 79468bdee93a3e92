#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Photos/PHAsset.h"

class AVAsset;

enum class PHVideoRequestOptionsDeliveryMode {
  Automatic,
  HighQualityFormat,
  MediumQualityFormat,
  FastFormat
};

struct PHVideoRequestOptions {
  // Allows downloading a video kept only in the cloud. Every video here is local.
  bool networkAccessAllowed = false;
  PHVideoRequestOptionsDeliveryMode deliveryMode = PHVideoRequestOptionsDeliveryMode::Automatic;
};

// Answers the playable media of photo-library videos.
class PHImageManager {
 public:
  using Info = std::map<std::string, std::any>;
  // The asset (null when none can be made) and the information map. The device also hands
  // an audio mix, which nothing here produces.
  using VideoResultHandler = std::function<void(std::shared_ptr<AVAsset> asset, Info info)>;

  virtual ~PHImageManager() = default;
  static PHImageManager& defaultManager();

  // Asks for an AVAsset of `asset`'s video. The handler runs once, on the main queue, never
  // inside this call: with an asset of the video's URL, or null (with the error under
  // "PHImageErrorKey") when the library no longer holds the video.
  void requestAVAssetForVideo(const std::shared_ptr<PHAsset>& asset,
                              const PHVideoRequestOptions& options,
                              VideoResultHandler resultHandler) const;
};

// An image manager that may keep what it made for later requests; here it answers exactly as
// the default manager does.
class PHCachingImageManager : public PHImageManager {};
