#pragma once

#include <optional>
#include <string>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreGraphics/CGImage.h"
#include "platform/UIKit/NSTextAlignment.h"
#include "platform/UIKit/UIColor.h"
#include "platform/UIKit/UIFont.h"

// How a text is drawn: the font, the colour, the alignment of its lines, and how many lines
// it may take (0: as many as fit). Text wraps at word boundaries (inside a word too long for
// a line); text that does not fit ends in an ellipsis.
struct NSStringDrawingAttributes {
  UIFont font;
  UIColor color = UIColor::blackColor();
  NSTextAlignment alignment = NSTextAlignment::Natural;
  int numberOfLines = 1;
  bool operator==(const NSStringDrawingAttributes&) const = default;
};

// Text laid out and drawn with Pango and Cairo (Debian's libpango1.0 and libcairo2). Main
// queue only (Pango's font map belongs to the thread that uses it).
namespace NSStringDrawing {

// The text (UTF-8; invalid sequences are drawn as replacement characters) drawn into an
// image of `size` (rounded to whole pixels, one a point), its lines centred vertically as a
// label has them, over `background` (transparent when absent; an opaque one makes an opaque
// image, put on the screen as a copy). Sizes beyond kLargestSide are cut to it.
CGImage imageOfText(const std::string& text, const NSStringDrawingAttributes& attributes,
                    CGSize size, const std::optional<UIColor>& background = std::nullopt);

// The size the text takes when its lines are at most `width` wide (0: one line for each of
// its paragraphs), within the attributes' number of lines.
CGSize sizeOfText(const std::string& text, const NSStringDrawingAttributes& attributes,
                  CGFloat width);

inline constexpr int kLargestSide = 4096;  // a 4K screen's width and more

}  // namespace NSStringDrawing
