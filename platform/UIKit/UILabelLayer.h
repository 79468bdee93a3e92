#pragma once

#include <string>

#include "platform/CoreGraphics/CGImage.h"
#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/NSStringDrawing.h"

// The layer of a label: draws its text over its background, laid out in its bounds
// (NSStringDrawing). The laid-out text, with the background under it when the layer has
// neither rounded corners nor a border, is kept until the text, its attributes, the
// background or the bounds' size change, so drawing it again is one blend of its pixels (a
// copy over an opaque background). Main queue only.
class UILabelLayer : public CALayer {
 public:
  const std::string& string() const { return string_; }
  void setString(std::string string);
  const NSStringDrawingAttributes& attributes() const { return attributes_; }
  void setAttributes(const NSStringDrawingAttributes& attributes);

  // How many times the text was laid out (for tests of the cache).
  int layoutCount() const { return layoutCount_; }

  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override;

 protected:
  void drawContents(const CGBitmapContext& context, const CGRect& rect) const override;

 private:
  std::string string_;
  NSStringDrawingAttributes attributes_;
  // The text drawn over `background`, at the bounds' size.
  void drawText(const CGBitmapContext& context, const CGRect& rect,
                const std::optional<UIColor>& background) const;

  mutable CGImage drawn_;
  mutable CGSize drawnSize_;
  mutable std::optional<UIColor> drawnBackground_;
  mutable bool drawnCurrent_ = false;
  mutable int layoutCount_ = 0;
};
