#pragma once

#include <functional>
#include <memory>

#include "platform/CoreGraphics/CGGeometry.h"

class UIImage;

// Artwork for the now-playing information: the size of the full image and a handler the
// system calls for an image at the size it is about to draw. The handler may be called
// on any queue and as often as the system likes, so it must not touch main-queue state.
class MPMediaItemArtwork {
 public:
  using RequestHandler = std::function<std::shared_ptr<UIImage>(CGSize)>;

  MPMediaItemArtwork(CGSize boundsSize, RequestHandler requestHandler)
      : bounds_(CGRect{CGPointZero, boundsSize}), requestHandler_(std::move(requestHandler)) {}

  // The full image's size, at the origin.
  const CGRect& bounds() const { return bounds_; }
  // The image for `size` as the request handler answers it; null without a handler.
  std::shared_ptr<UIImage> imageWithSize(CGSize size) const {
    return requestHandler_ ? requestHandler_(size) : nullptr;
  }

 private:
  CGRect bounds_;
  RequestHandler requestHandler_;
};
