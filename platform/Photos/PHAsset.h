#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Foundation/NSURL.h"

class PHFetchOptions {};

// A video of the photo library, found by its local identifier.
class PHAsset {
 public:
  PHAsset(std::string localIdentifier, NSURL videoURL)
      : localIdentifier_(std::move(localIdentifier)), videoURL_(std::move(videoURL)) {}

  // The assets with these identifiers, in the order asked, skipping the ones the library does
  // not hold. The options are accepted for the device's signature and change nothing here.
  static std::vector<std::shared_ptr<PHAsset>> fetchAssetsWithLocalIdentifiers(
      const std::vector<std::string>& identifiers, const std::optional<PHFetchOptions>& options);

  const std::string& localIdentifier() const { return localIdentifier_; }
  // Where the library keeps the video's media.
  const NSURL& videoURL() const { return videoURL_; }

 private:
  std::string localIdentifier_;
  NSURL videoURL_;
};
