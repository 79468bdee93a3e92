#include "platform/AVKit/AVPlaybackControlsDrawing.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "platform/UIKit/CGContextDrawing.h"
#include "platform/UIKit/NSStringDrawing.h"

namespace AVPlaybackControlsDrawing {
namespace {

// One text as drawn: what it says, how, and the size of its place.
struct TextKey {
  std::string text;
  NSStringDrawingAttributes attributes;
  int width;
  int height;
  bool operator==(const TextKey&) const = default;
};

// The pictures of the texts drawn lately. The bar is drawn again at every
// rendering while the picture below it plays, with the same title and times
// that change once a second: their pictures are laid out once, not 25 times a
// second. Main queue only.
const CGImage& pictureOf(const TextKey& key) {
  static constexpr std::size_t kKept = 24;
  static std::list<std::pair<TextKey, CGImage>> kept;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->first == key) {
      kept.splice(kept.begin(), kept, it);
      return kept.front().second;
    }
  }
  kept.emplace_front(key, NSStringDrawing::imageOfText(key.text, key.attributes,
                                                       CGSizeMake(key.width, key.height)));
  if (kept.size() > kKept) kept.pop_back();
  return kept.front().second;
}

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

NSTextAlignment alignmentOf(Align align) {
  switch (align) {
    case Align::Left:
      return NSTextAlignment::Left;
    case Align::Center:
      return NSTextAlignment::Center;
    case Align::Right:
      return NSTextAlignment::Right;
  }
  return NSTextAlignment::Left;
}

}  // namespace

void fill(const CGBitmapContext& context, const CGRect& rect, const UIColor& color, double radius) {
  CGContextDrawing::fillRect(context, rect, color, radius);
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

void text(const CGBitmapContext& context, const std::string& text, const CGRect& rect, double size,
          bool bold, const UIColor& color, Align align) {
  const int width = static_cast<int>(std::lround(rect.size.width));
  const int height = static_cast<int>(std::lround(rect.size.height));
  if (text.empty() || width <= 0 || height <= 0 || !(size > 0)) return;
  const TextKey key{
      text,
      NSStringDrawingAttributes{.font = UIFont::systemFontOfSize(
                                    size, bold ? UIFontWeight::Semibold : UIFontWeight::Regular),
                                .color = color,
                                .alignment = alignmentOf(align),
                                .numberOfLines = 1},
      width, height};
  CGContextDrawing::drawImage(context, pictureOf(key), rect.origin);
}

}  // namespace AVPlaybackControlsDrawing
