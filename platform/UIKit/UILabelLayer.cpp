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

void UILabelLayer::drawContents(const CGBitmapContext& context, const CGRect& rect) const {
  if (string_.empty()) return;
  if (!drawnCurrent_ || drawnSize_ != rect.size) {
    drawn_ = NSStringDrawing::imageOfText(string_, attributes_, rect.size);
    drawnSize_ = rect.size;
    drawnCurrent_ = true;
    ++layoutCount_;
  }
  CGContextDrawing::drawImage(context, drawn_, rect.origin);
}
