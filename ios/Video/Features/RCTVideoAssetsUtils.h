#pragma once

#include <memory>
#include <optional>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/core/Task.h"

// Loading an asset's tracks for the component's coroutines.
class RCTVideoAssetsUtils {
 public:
  // The asset's tracks of `mediaType` (possibly empty); absent when the asset cannot be
  // loaded (the error is dropped). Resumes on the main queue.
  static Task<std::optional<AVAsset::Tracks>> getTracks(std::shared_ptr<AVAsset> asset,
                                                        AVMediaType mediaType);
};
