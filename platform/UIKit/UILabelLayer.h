#pragma once

#include <string>

#include "platform/CoreGraphics/CGImage.h"
#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/NSStringDrawing.h"

// The layer of a label: draws its text over its background, laid out in its bounds
// (NSStringDrawing). The laid-out text is kept until the text, its attributes or the bounds'
// size change, so drawing it again costs a copy of its pixels. Main queue only.
class UILabelLayer : public CALayer {
 public:
  const std::string& string() const { return string_; }
  void setString(std::string string);
  const NSStringDrawingAttributes& attributes() const { return attributes_; }
  void setAttributes(const NSStringDrawingAttributes& attributes);

  // How many times the text was laid out (for tests of the cache).
  int layoutCount() const { return layoutCount_; }

 protected:
  void drawContents(const CGBitmapContext& context, const CGRect& rect) const override;

 private:
  std::string string_;
  NSStringDrawingAttributes attributes_;
  mutable CGImage drawn_;
  mutable CGSize drawnSize_;
  mutable bool drawnCurrent_ = false;
  mutable int layoutCount_ = 0;
};
