#pragma once

#include <string>

#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/UIKit/UIColor.h"

// The few shapes the playback controls are drawn with, over what is already in the context
// (alpha blended), clipped to it. Main queue (the contexts are the screen's).
namespace AVPlaybackControlsDrawing {

enum class Align { Left, Center, Right };

// `rect` filled, its corners rounded by `radius` (0: square).
void fill(const CGBitmapContext& context, const CGRect& rect, const UIColor& color,
          double radius = 0);
// A triangle pointing right that fills `rect`'s height, its tip at the right edge.
void triangle(const CGBitmapContext& context, const CGRect& rect, const UIColor& color);
// One line of `text` in `rect`, vertically centred, cut with an ellipsis when too wide.
void text(const CGBitmapContext& context, const std::string& text, const CGRect& rect, double size,
          bool bold, const UIColor& color, Align align);

}  // namespace AVPlaybackControlsDrawing
