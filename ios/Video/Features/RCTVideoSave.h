#pragma once

#include <memory>

#include "host/ScriptRuntime.h"
#include "platform/core/Value.h"

class AVPlayerItem;

// Saving the current item of a view to a file. Stateless.
class RCTVideoSave {
 public:
  // Exports `playerItem` and settles the promise exactly once: resolve with {"uri": ...}
  // on success, reject with a code and a message otherwise. An absent item rejects with
  // "ERROR_ASSET_NIL". `options` is not read.
  static void save(const OptionalValue& options, RCTPromiseResolveBlock resolve,
                   RCTPromiseRejectBlock reject, const std::shared_ptr<AVPlayerItem>& playerItem);
};
