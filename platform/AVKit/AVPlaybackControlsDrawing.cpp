#include "platform/AVKit/AVPlaybackControlsDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/UIKit/CGContextDrawing.h"
#include "platform/UIKit/NSStringDrawing.h"

namespace AVPlaybackControlsDrawing {
namespace {

// Blends `color` over the pixel at `coverage` (0 to 1) of its alpha.
void blend(std::uint32_t& pixel, const UIColor& color, double coverage) {
  const double a = std::clamp(color.alpha * coverage, 0.0, 1.0);
  if (a <= 0) return;
  auto channel = [&](int shift, double value) {
    const double below = ((pixel >> shift) & 0xFF) / 255.0;
    return below * (1 - a) + std::clamp(value, 0.0, 1.0) * a;
  };
  pixel = CGBitmapContext::pixel(channel(16, color.red), channel(8, color.green),
                                 channel(0, color.blue));
}

}  // namespace

void fill(const CGBitmapContext& context, const CGRect& rect, const UIColor& color,
          double /*radius*/) {
  const auto box = context.clip(rect);
  if (box.empty() || color.alpha <= 0) return;
  if (color.alpha >= 1) {
    context.fill(rect, CGBitmapContext::pixel(color.red, color.green, color.blue));
    return;
  }
  for (int y = box.y0; y < box.y1; ++y) {
    std::uint32_t* row = context.row(y);
    for (int x = box.x0; x < box.x1; ++x) blend(row[x], color, 1);
  }
}

void triangle(const CGBitmapContext& context, const CGRect& rect, const UIColor& color) {
  const auto box = context.clip(rect);
  if (box.empty() || rect.size.height <= 0) return;
  const double mid = rect.origin.y + rect.size.height / 2;
  for (int y = box.y0; y < box.y1; ++y) {
    // The width at this row shrinks to the tip at the middle's distance from the edges.
    const double distance = std::abs(y + 0.5 - mid) / (rect.size.height / 2);
    const double right = rect.origin.x + rect.size.width * (1 - distance);
    std::uint32_t* row = context.row(y);
    for (int x = box.x0; x < box.x1; ++x) {
      const double coverage = std::clamp(right - x, 0.0, 1.0);
      if (coverage > 0) blend(row[x], color, coverage);
    }
  }
}

}  // namespace AVPlaybackControlsDrawing

// Text is the screen's own (NSStringDrawing): one line, cut with an ellipsis, centred
// vertically in `rect`.
void AVPlaybackControlsDrawing::text(const CGBitmapContext& context, const std::string& text,
                                     const CGRect& rect, double size, bool bold,
                                     const UIColor& color, Align align) {
  if (text.empty() || rect.size.width <= 0 || rect.size.height <= 0) return;
  NSStringDrawingAttributes attributes;
  attributes.font = UIFont::systemFontOfSize(size, bold ? UIFontWeight::Bold : UIFontWeight::Regular);
  attributes.color = color;
  attributes.alignment = align == Align::Center  ? NSTextAlignment::Center
                         : align == Align::Right ? NSTextAlignment::Right
                                                 : NSTextAlignment::Left;
  attributes.numberOfLines = 1;
  CGContextDrawing::drawImage(context, NSStringDrawing::imageOfText(text, attributes, rect.size),
                              rect.origin);
}
