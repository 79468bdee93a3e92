#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ios/Video/TextTrack.h"
#include "ios/Video/VideoSource.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"
#include "platform/CoreMedia/CMTimeRange.h"
#include "platform/Foundation/NSData.h"
#include "platform/Foundation/NSSearchPath.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

class AVPlayer;
class UIWindow;

// An asset made for a source, with the options it was made with (empty unless the source
// is a network source).
struct PreparedAsset {
  std::shared_ptr<AVURLAsset> asset;
  AVURLAssetOptions assetOptions;
};

// Metadata for an item: identifier and value pairs, in the order they were built.
using MetadataEntries = std::vector<std::pair<AVMetadataIdentifier, std::any>>;

// Stateless operations that turn a source into something playable, compose sideloaded
// subtitle files, describe the player's tracks and time ranges, and build metadata items.
// Every operation runs on the main queue; the Task ones resume there after each platform
// load. None of them writes request headers or cookies to any log.
class RCTVideoUtils {
 public:
  // --- Assets and compositions ---

  // The asset for `source`: absent without a uri or with an empty one, and when a network
  // or asset uri is not a URL. A network source's options carry its request headers (only
  // those whose name is a header token and whose value is text without CR, LF or NUL) and
  // the stored cookies that match its URL.
  static std::optional<PreparedAsset> prepareAsset(const VideoSource& source);
  // The asset of the photo-library video "ph://<local identifier>"; null when the library
  // has none.
  static Task<std::shared_ptr<AVAsset>> preparePHAsset(std::string uri);
  // A composition of the asset's first video track and first audio track, each inserted
  // when the asset has one.
  static Task<std::shared_ptr<AVMutableComposition>> generateMixComposition(
      std::shared_ptr<AVAsset> asset);
  // Adds each text track's subtitle file to `mixComposition` and answers the tracks that made
  // it in, in composition order, followed by the empty-file track when any did. A file that
  // cannot be loaded or inserted leaves no track in the composition. A network subtitle
  // request sends the source's headers and the cookies matching the subtitle's own URL.
  // A failed insert prints its line naming `element` ("RCTVideo 2") and the file's URL
  // without its query.
  static Task<std::vector<TextTrack>> getValidTextTracks(
      std::shared_ptr<AVAsset> asset, std::optional<AVURLAssetOptions> assetOptions,
      std::shared_ptr<AVMutableComposition> mixComposition,
      std::optional<std::vector<TextTrack>> textTracks, std::string element = {});
  // Writes "empty.vtt" in the caches directory when it does not exist (never rewrites it)
  // and answers its track; absent when it cannot be written.
  static std::optional<TextTrack> createEmptyVttFile();
  // The file URL of a subtitle path ("file://" URLs are taken as they are) below the
  // documents or caches directory; absent when no file is there.
  static std::optional<NSURL> urlFilePath(const std::string& filepath,
                                          NSSearchPathDirectory searchPath);
  // A video composition that runs `filter` on every frame; null when the asset has no video
  // or cannot be loaded.
  static Task<std::shared_ptr<AVVideoComposition>> generateVideoComposition(
      std::shared_ptr<AVAsset> asset, std::shared_ptr<CIFilter> filter);

  // --- Metadata ---

  // An immutable item with the identifier, the value when it is text (std::string), bytes
  // (NSData) or a number (double), and the language tag "und".
  static std::shared_ptr<AVMetadataItem> createMetadataItem(const AVMetadataIdentifier& identifier,
                                                            const std::any& value);
  static std::vector<std::shared_ptr<AVMetadataItem>> createMetadataItems(
      const MetadataEntries& entries);
  // The PNG encoding of the image at `imageUri`; absent when it is not a URL, cannot be
  // fetched (a console line says why) or is not an image. Decoding runs off the main queue.
  static Task<std::optional<NSData>> createImageMetadataItem(std::string imageUri);
  // Fetches the image at `url` and re-encodes it as PNG off the main queue; `done` runs on the
  // main queue with the PNG bytes, or absent (the fetch error, when there was one).
  static void fetchImageAsPNG(const NSURL& url,
                              std::function<void(std::optional<NSData>, NSErrorPtr)> done);

  // --- Descriptions of the player ---

  // Seconds playable around the current position (on the cropped timeline), or the crop
  // window's length when both ends are set; the integer 0 when nothing is known.
  static Value calculatePlayableDuration(const std::shared_ptr<AVPlayer>& player,
                                         const std::optional<VideoSource>& source);
  static CMTimeRange playerItemSeekableTimeRange(const std::shared_ptr<AVPlayer>& player);
  // One map per audible option: "index", "title", "language", "selected".
  static Task<std::vector<Value>> getAudioTrackInfo(std::shared_ptr<AVPlayer> player);
  // One TextTrack per legible option, built from a map with the same four keys.
  static Task<std::vector<TextTrack>> getTextTrackInfo(std::shared_ptr<AVPlayer> player);
  // The same two at once, from what the current item's asset has loaded (a ready item's has
  // loaded everything): empty before it has, or when it failed to load.
  static std::vector<Value> audioTrackInfo(const std::shared_ptr<AVPlayer>& player);
  static std::vector<TextTrack> textTrackInfo(const std::shared_ptr<AVPlayer>& player);
  // The last key window of the connected window scenes; null when none is key.
  static std::shared_ptr<UIWindow> getCurrentWindow();
};
