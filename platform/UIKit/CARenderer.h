#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/UIKit/CALayer.h"

// Renders a layer tree into a bitmap context, one pixel a point: the root layer's frame
// origin is the context's top-left corner. Each visible layer draws its own content
// (CALayer::drawInContext) at its place, then its sublayers on top of it in their drawing
// order (zPosition, then list order), so a later sublayer covers an earlier one; a hidden
// layer hides its sublayers too. A layer with masksToBounds clips its sublayers to its
// bounds; a layer with an opacity below 1 is drawn with its sublayers as one picture and
// blended at that opacity. Whatever no layer covers is black. Layers that an opaque layer
// later in the order covers entirely are not drawn at all. Main queue only.
//
// A renderer kept from one rendering to the next draws only where something changed
// (renderChanges): it remembers where each layer was, how many changes it had had and at
// what opacity it showed, and draws again only the box around the places of the layers for
// which any of that differs (and of those that went), plus the layers with live content (a
// player's pictures).
class CARenderer {
 public:
  // Renders everything.
  static void render(const CALayer& root, const CGBitmapContext& context);

  // Renders what changed since this renderer's last rendering (everything the first time,
  // after invalidate, and when the context's size differs) and answers the box it drew, in
  // the context's pixels; an empty box when nothing changed.
  CGBitmapContext::PixelBox renderChanges(const CALayer& root, const CGBitmapContext& context);
  // The next rendering draws everything (the context's pixels were lost).
  void invalidate() { seen_.clear(), everything_ = true; }

 private:
  struct Seen {
    CGBitmapContext::PixelBox box;  // where the layer showed, clipped
    std::uint64_t changes = 0;
    float opacity = 1;  // with its superlayers'
    bool visited = false;
  };
  std::unordered_map<std::uint64_t, Seen> seen_;
  int width_ = 0;
  int height_ = 0;
  bool everything_ = true;
};
