#include "ios/Video/Features/RCTVideoSave.h"

void RCTVideoSave::save(const OptionalValue& /*options*/, RCTPromiseResolveBlock /*resolve*/,
                        RCTPromiseRejectBlock reject,
                        const std::shared_ptr<AVPlayerItem>& playerItem) {
  if (!playerItem) {
    reject("ERROR_ASSET_NIL", "Asset is nil", nullptr);
    return;
  }
  // The export session comes with the asset model; until then no export can be made.
  reject("ERROR_COULD_NOT_CREATE_EXPORT_SESSION", "Could not create export session", nullptr);
}
