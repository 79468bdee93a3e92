#pragma once

#include <memory>
#include <optional>

#include "platform/CoreGraphics/CGBitmap.h"
#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/Foundation/NSData.h"

// A decoded image. Immutable; safe to share between threads.
class UIImage {
 public:
  explicit UIImage(CGBitmap bitmap) : bitmap_(std::move(bitmap)) {}

  // Null when `data` is not an image of a format the codecs read (PNG, JPEG, GIF, BMP, WebP).
  static std::shared_ptr<UIImage> imageWithData(const NSData& data);

  CGSize size() const {
    return CGSizeMake(static_cast<CGFloat>(bitmap_.width), static_cast<CGFloat>(bitmap_.height));
  }
  const CGBitmap& bitmap() const { return bitmap_; }

 private:
  CGBitmap bitmap_;
};

// The PNG encoding of `image`; absent when it cannot be encoded.
std::optional<NSData> UIImagePNGRepresentation(const UIImage& image);
