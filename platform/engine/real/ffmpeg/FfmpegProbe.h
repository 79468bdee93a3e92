#pragma once

#include <functional>
#include <memory>

#include "platform/AVFoundation/AVAssetContents.h"
#include "platform/Foundation/NSError.h"

class AVAsset;
class AVURLAsset;
class HttpLayerLoad;
struct FfmpegMediaDescription;

// Finds out what a URL asset holds with the FFmpeg libraries: the duration (indefinite for a
// live stream or when the container does not know it), one track per audio, video and
// subtitle stream (media type, time range, natural size, language), the audible and legible
// media selection groups (one option per track, with its language tag, display name and
// title), and the common metadata (title, artist, description, artwork).
//
// Called on the main queue. The container is read on DispatchQueue::global(); `done` runs
// once, on the main queue, with the contents or an NSError (missing file, corrupt or
// truncated media, unsupported format or URL, HTTP errors, refused connections, timeouts).
// Network sources send the asset's header fields and matching cookies (never logged); a network
// source that an item already reads is read through that item's `load` of the HTTP layer,
// whose bytes the two readers share.
class FfmpegProbe {
 public:
  static void probe(const std::shared_ptr<AVURLAsset>& asset,
                    std::function<void(AVAssetContents, NSErrorPtr)> done,
                    std::shared_ptr<HttpLayerLoad> load = nullptr);
  // The asset's contents from a description of its media (read by the probe, or told by the
  // mpv core that opened it); an error when nothing in it can be decoded. Any thread: makes
  // immutable objects only.
  static AVAssetContents contentsOf(const FfmpegMediaDescription& media,
                                    const std::weak_ptr<AVAsset>& asset, NSErrorPtr& error);
};
