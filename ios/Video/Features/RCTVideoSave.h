#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ScriptRuntime.h"
#include "platform/core/Value.h"

class AVPlayerItem;

// Saving the current item of a view to a new MPEG-4 file under "Videos" in the caches
// directory, at the highest quality, with the item's video composition (so a filter shows
// in the file). Stateless: each save owns its export session until it completes.
class RCTVideoSave {
 public:
  // Exports `playerItem` and settles the promise exactly once: resolve with {"uri": the
  // file URL string} on success; otherwise reject with one of
  //   "ERROR_ASSET_NIL"                        no item, or an item without an asset
  //   "ERROR_COULD_NOT_CREATE_EXPORT_SESSION"  the asset cannot be exported
  //   "ERROR_COULD_NOT_EXPORT_VIDEO"           the export failed (with the session's error)
  //   "ERROR_EXPORT_SESSION_CANCELLED"         the export was cancelled (with its error)
  // `options` is not read. Entered on the main queue; returns at once; the promise is
  // settled on the main queue, after the export (the quick rejections before it starts
  // are settled before returning).
  static void save(const OptionalValue& options, PromiseResolve resolve, PromiseReject reject,
                   const std::shared_ptr<AVPlayerItem>& playerItem);

  // What the promise answers and the codes it may be rejected with, as declared to the
  // script.
  static ValueShape answer();
  static std::vector<std::string> rejectionCodes();

  // The path of the application's caches directory.
  static std::optional<std::string> cacheDirectoryPath();
  // Makes sure a directory exists at `path` (absent counts as the empty path), creating it
  // with its missing parents. Answers true whatever happens: a directory that cannot be
  // made shows up as a failed export.
  static bool ensureDirExists(const std::optional<std::string>& path);
};
