#pragma once

#include <functional>
#include <memory>

#include "platform/AVFoundation/AVAssetContents.h"
#include "platform/Foundation/NSError.h"

class AVURLAsset;

// Finds out what a URL asset holds with the FFmpeg libraries: the duration (indefinite for a
// live stream or when the container does not know it), one track per audio, video and
// subtitle stream (media type, time range, natural size, language), the audible and legible
// media selection groups (one option per track, with its language tag, display name and
// title), and the common metadata (title, artist, description, artwork).
//
// Called on the main queue. The container is read on DispatchQueue::global(); `done` runs
// once, on the main queue, with the contents or an NSError (missing file, corrupt or
// truncated media, unsupported format or URL, HTTP errors, refused connections, timeouts).
// Network sources send the asset's header fields and matching cookies (never logged).
class FfmpegProbe {
 public:
  static void probe(const std::shared_ptr<AVURLAsset>& asset,
                    std::function<void(AVAssetContents, NSErrorPtr)> done);
};
