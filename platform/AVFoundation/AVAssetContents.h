#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAssetTrack.h"
#include "platform/AVFoundation/AVMediaSelectionGroup.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/CoreMedia/CMTime.h"

// What loading an asset finds out: the answer of an engine probe, or what a composition
// holds. An indefinite duration marks live media.
struct AVAssetContents {
  CMTime duration = kCMTimeInvalid;
  std::vector<std::shared_ptr<AVAssetTrack>> tracks;
  std::map<AVMediaCharacteristic, std::shared_ptr<AVMediaSelectionGroup>> mediaSelectionGroups;
  std::vector<std::shared_ptr<AVMetadataItem>> commonMetadata;
  bool playable = true;
  // False for media that may be played but not written out (protected content).
  bool exportable = true;
};
