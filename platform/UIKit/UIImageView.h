#pragma once

#include <memory>

#include "platform/UIKit/UIImage.h"
#include "platform/UIKit/UIImageViewLayer.h"
#include "platform/UIKit/UIView.h"
#include "platform/UIKit/UIViewContentMode.h"

// A view that shows an image, fitted into its bounds by its content mode (stretched by
// default). Drawn by its layer (UIImageViewLayer). Made with std::make_shared; main queue
// only.
class UIImageView : public UIView {
 public:
  explicit UIImageView(const CGRect& frame = CGRectZero);

  const std::shared_ptr<const UIImage>& image() const { return imageLayer()->image(); }
  void setImage(std::shared_ptr<const UIImage> image) { imageLayer()->setImage(std::move(image)); }
  UIViewContentMode contentMode() const { return imageLayer()->contentMode(); }
  void setContentMode(UIViewContentMode mode) { imageLayer()->setContentMode(mode); }

  UIImageViewLayer* imageLayer() const { return static_cast<UIImageViewLayer*>(layer().get()); }
};
