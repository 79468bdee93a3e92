#pragma once

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CoreGraphics/CGBitmap.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreImage/CIFilterRecord.h"

// An image a filter reads and makes: pixels in an extent. The pixels stay fixed; clamping
// only changes what is read outside them (the nearest edge pixel) and makes the extent
// infinite, as the device's clamped images do. Immutable.
//
// An image also remembers which named filters made it from its source, oldest first;
// clamping and cropping keep that record.
class CIImage {
 public:
  CIImage(std::shared_ptr<const CGBitmap> bitmap, CGRect extent, bool clamped,
          std::vector<CIFilterRecord> appliedFilters = {})
      : bitmap_(std::move(bitmap)),
        extent_(extent),
        clamped_(clamped),
        appliedFilters_(std::move(appliedFilters)) {}

  static std::shared_ptr<CIImage> imageWithBitmap(CGBitmap bitmap);

  // The area the image covers; infinite (CGRectInfinite) once clamped.
  CGRect extent() const { return extent_; }
  bool isInfinite() const { return clamped_; }
  const CGBitmap& bitmap() const { return *bitmap_; }
  // The named filters that made this image, in the order they ran; empty for a source image.
  const std::vector<CIFilterRecord>& appliedFilters() const { return appliedFilters_; }

  // The same pixels, extended without end by repeating the edge pixels.
  std::shared_ptr<CIImage> imageByClampingToExtent() const;
  // The part of the image inside `rect` (whole pixels; outside the pixels, the edge pixels of a
  // clamped image, or nothing of an unclamped one).
  std::shared_ptr<CIImage> imageByCroppingToRect(CGRect rect) const;

  // The pixel at (x, y), reading the nearest edge pixel outside the bitmap.
  const std::uint8_t* clampedPixel(int x, int y) const;

 private:
  std::shared_ptr<const CGBitmap> bitmap_;
  CGRect extent_;
  bool clamped_;
  std::vector<CIFilterRecord> appliedFilters_;
};

// The extent of an image without bounds.
inline const CGRect CGRectInfinite{
    {-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
    {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};
