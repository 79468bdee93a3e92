#pragma once

#include <memory>
#include <vector>

#include "platform/CoreGraphics/CGImage.h"
#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/UIImage.h"
#include "platform/UIKit/UIViewContentMode.h"

// The layer of an image view: draws its image over its background, scaled into its bounds by
// the content mode with Cairo's filtering. The scaled picture is kept until the image, the
// mode or the bounds' size change, so drawing it again costs a copy of its pixels. Sizes
// beyond NSStringDrawing::kLargestSide are cut to it. Main queue only.
class UIImageViewLayer : public CALayer {
 public:
  const std::shared_ptr<const UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<const UIImage> image);
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode);

  // How many times the image was scaled (for tests of the cache).
  int scaleCount() const { return scaleCount_; }

 protected:
  void drawContents(const CGBitmapContext& context, const CGRect& rect) const override;

 private:
  std::shared_ptr<const UIImage> image_;
  UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
  // The image's pixels as Cairo reads them, made at the first drawing.
  mutable std::vector<std::uint32_t> source_;
  mutable CGImage scaled_;
  mutable CGSize scaledSize_;
  mutable bool scaledCurrent_ = false;
  mutable int scaleCount_ = 0;
};
