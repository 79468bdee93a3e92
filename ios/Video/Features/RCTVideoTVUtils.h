#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ios/Video/Chapter.h"
#include "platform/AVFoundation/AVNavigationMarkersGroup.h"
#include "platform/AVFoundation/AVTimedMetadataGroup.h"
#include "platform/Foundation/NSData.h"
#include "platform/core/Task.h"

// Chapter markers for the system player.
class RCTVideoTVUtils {
 public:
  // The chapter's title item, then its artwork item when `thumbnailPNG` holds one, over the
  // range from its start to its end (time scale 600).
  static std::shared_ptr<AVTimedMetadataGroup> makeTimedMetadataGroup(
      const Chapter& chapter, const std::optional<NSData>& thumbnailPNG);
  // One untitled group whose markers are the chapters, in order. The thumbnails are fetched
  // at the same time, off the main queue, and awaited together, so a slow server delays the
  // markers without ever blocking the main queue; a thumbnail that is not a URL, cannot be
  // fetched or is not an image leaves its chapter with the title only.
  static Task<std::vector<std::shared_ptr<AVNavigationMarkersGroup>>> makeNavigationMarkerGroups(
      std::vector<Chapter> chapters);
};
