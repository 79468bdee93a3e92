#pragma once

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/UIKit/CALayer.h"

// Renders a layer tree into a bitmap context, one pixel a point: the root layer's frame
// origin is the context's top-left corner. Each visible layer draws its own content
// (CALayer::drawInContext) at its place, then its sublayers in order on top of it, so a
// later sublayer covers an earlier one; a hidden layer hides its sublayers too. Whatever
// no layer covers is black. Layers that an opaque layer later in the order covers entirely
// are not drawn at all. Main queue only.
class CARenderer {
 public:
  static void render(const CALayer& root, const CGBitmapContext& context);
};
