/*
 * Builds images, extends them past their edges and cuts whole-pixel rectangles out of them. Each
 * operation returns a new image and shares the existing bitmap where the pixels do not change, so
 * clamping copies no pixels. Cropping reads through the same edge-repeating lookup that the blur
 * uses, and its result is bounded again even when the source was clamped.
 */
#include "platform/CoreImage/CIImage.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<CIImage> CIImage::imageWithBitmap(CGBitmap bitmap) {
  CGRect extent = CGRectMake(0, 0, bitmap.width, bitmap.height);
  return std::make_shared<CIImage>(std::make_shared<const CGBitmap>(std::move(bitmap)), extent,
                                   false);
}

std::shared_ptr<CIImage> CIImage::imageByClampingToExtent() const {
  return std::make_shared<CIImage>(bitmap_, CGRectInfinite, true, appliedFilters_);
}

// Needs a bitmap of at least one pixel: with a width or height of 0 the upper bound would be -1,
// below the lower one.
const std::uint8_t* CIImage::clampedPixel(int x, int y) const {
  const auto& b = *bitmap_;
  return b.at(std::clamp(x, 0, b.width - 1), std::clamp(y, 0, b.height - 1));
}

std::shared_ptr<CIImage> CIImage::imageByCroppingToRect(CGRect rect) const {
  const auto& b = *bitmap_;
  // Rounds outward so that partly covered pixels are kept: x 1.2 with width 2 spans 1 to 4, three
  // pixels.
  double left = std::floor(rect.origin.x), top = std::floor(rect.origin.y);
  double right = std::ceil(rect.origin.x + rect.size.width);
  double bottom = std::ceil(rect.origin.y + rect.size.height);
  if (!clamped_) {
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, static_cast<double>(b.width));
    bottom = std::min(bottom, static_cast<double>(b.height));
  }
  // Leaving here for an empty bitmap also keeps clampedPixel's precondition for the loop below.
  if (right <= left || bottom <= top || b.width == 0 || b.height == 0) {
    return std::make_shared<CIImage>(std::make_shared<const CGBitmap>(), CGRectMake(0, 0, 0, 0),
                                     false, appliedFilters_);
  }
  // A crop to exactly the whole bitmap shares the pixels and just resets the extent, which turns a
  // clamped image back into a bounded one.
  if (left == 0 && top == 0 && right == b.width && bottom == b.height) {
    return std::make_shared<CIImage>(bitmap_, CGRectMake(0, 0, b.width, b.height), false,
                                     appliedFilters_);
  }
  const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
  CGBitmap cropped = CGBitmap::make(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto* source = clampedPixel(static_cast<int>(left) + x, static_cast<int>(top) + y);
      std::copy(source, source + 3, cropped.at(x, y));
    }
  }
  return std::make_shared<CIImage>(std::make_shared<const CGBitmap>(std::move(cropped)),
                                   CGRectMake(0, 0, width, height), false, appliedFilters_);
}
