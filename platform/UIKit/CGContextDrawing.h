#pragma once

#include <vector>

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGImage.h"
#include "platform/UIKit/UIColor.h"

// The drawing the layers do into a bitmap context, with Cairo (Debian's libcairo2): shapes
// with soft edges and alpha, and prepared pictures put in place. Every call is clipped to the
// context. Main queue (the contexts are the screen's), but no state is kept between calls.
namespace CGContextDrawing {

// Fills `rect` with `color` (its alpha blends it over what is there), the corners rounded by
// `cornerRadius` (0: square).
void fillRect(const CGBitmapContext& context, const CGRect& rect, const UIColor& color,
              CGFloat cornerRadius);

// Fills the polygon whose corners are `points`, in order (closed from the last back to the
// first), with `color` (its alpha blends it over what is there).
void fillPolygon(const CGBitmapContext& context, const std::vector<CGPoint>& points,
                 const UIColor& color);

// Draws a border of `width` just inside `rect`, the corners rounded by `cornerRadius`.
void strokeInside(const CGBitmapContext& context, const CGRect& rect, const UIColor& color,
                  CGFloat width, CGFloat cornerRadius);

// Puts `image` with its top-left corner at `origin` (rounded to a whole pixel), over what is
// there (alpha blended), pixel for pixel.
void drawImage(const CGBitmapContext& context, const CGImage& image, CGPoint origin);

// Blends `picture` (a context of the same size as the box it came from) into `context` at
// `x`, `y` with `alpha`: context = context * (1 - alpha) + picture * alpha.
void blend(const CGBitmapContext& context, int x, int y, const CGBitmapContext& picture,
           double alpha);

}  // namespace CGContextDrawing
