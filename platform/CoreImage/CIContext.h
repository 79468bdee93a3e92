#pragma once

#include <memory>
#include <optional>

#include "platform/CoreImage/CIImage.h"

// Renders images to pixels.
class CIContext {
 public:
  static std::shared_ptr<CIContext> context() { return std::make_shared<CIContext>(); }

  // The pixels of `image` over its extent; absent for an image of infinite extent.
  std::optional<CGBitmap> render(const CIImage& image) const {
    if (image.isInfinite()) return std::nullopt;
    return image.bitmap();
  }
};
