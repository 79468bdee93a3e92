#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/AVFoundation/AVAssetTrack.h"

// One track of an item as it plays; disabling it stops its media (a subtitle track stops
// being shown). Main queue only.
class AVPlayerItemTrack {
 public:
  explicit AVPlayerItemTrack(std::shared_ptr<AVAssetTrack> assetTrack)
      : assetTrack_(std::move(assetTrack)) {}

  const std::shared_ptr<AVAssetTrack>& assetTrack() const { return assetTrack_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) {
    enabled_ = enabled;
    if (onEnabledChange_) onEnabledChange_();
  }

  // Told when the track is enabled or disabled (the item passes it on to the engine).
  void setEnabledChangeHandler(std::function<void()> handler) {
    onEnabledChange_ = std::move(handler);
  }

 private:
  std::shared_ptr<AVAssetTrack> assetTrack_;
  bool enabled_ = true;
  std::function<void()> onEnabledChange_;
};
