/*
 * Draws a label's text through a kept picture. The setters ignore equal values and otherwise mark
 * the picture stale; the next drawText lays it out again and then copies it to the context. Both
 * drawing paths end in drawText and differ only in whether the background is part of the picture.
 */
#include "platform/UIKit/UILabelLayer.h"

#include "platform/UIKit/CGContextDrawing.h"

void UILabelLayer::setString(std::string string) {
  if (string == string_) return;
  string_ = std::move(string);
  drawnCurrent_ = false;
  contentsChanged();
}

void UILabelLayer::setAttributes(const NSStringDrawingAttributes& attributes) {
  if (attributes == attributes_) return;
  attributes_ = attributes;
  drawnCurrent_ = false;
  contentsChanged();
}

void UILabelLayer::drawInContext(const CGBitmapContext& context, const CGRect& rect) const {
  // The background goes into the kept picture with the text, unless it has its own shape.
  if (cornerRadius() > 0 || borderWidth() > 0 || !backgroundColor()) {
    CALayer::drawInContext(context, rect);
    return;
  }
  drawText(context, rect, backgroundColor());
}

void UILabelLayer::drawContents(const CGBitmapContext& context, const CGRect& rect) const {
  if (!string_.empty()) drawText(context, rect, std::nullopt);
}

void UILabelLayer::drawText(const CGBitmapContext& context, const CGRect& rect,
                            const std::optional<UIColor>& background) const {
  // The flag covers the text and attributes, while size and background are compared here. The
  // origin is left out, so a label that only moves reuses its picture.
  if (!drawnCurrent_ || drawnSize_ != rect.size || drawnBackground_ != background) {
    drawn_ = NSStringDrawing::imageOfText(string_, attributes_, rect.size, background);
    drawnSize_ = rect.size;
    drawnBackground_ = background;
    drawnCurrent_ = true;
    ++layoutCount_;
  }
  CGContextDrawing::drawImage(context, drawn_, rect.origin);
}
