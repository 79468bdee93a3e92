#include "platform/AVKit/AVPlaybackControlsDrawing.h"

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
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  const double left = rect.origin.x;
  const double top = rect.origin.y;
  CGContextDrawing::fillPolygon(context,
                                {{left, top},
                                 {left + rect.size.width, top + rect.size.height / 2},
                                 {left, top + rect.size.height}},
                                color);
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
