/*
 * Label setters that edit a copy of the layer's attributes and hand it back whole, leaving the
 * layer to decide whether anything changed.
 */
#include "platform/UIKit/UILabel.h"

#include <algorithm>

// labelLayer() casts without a check, so the layer made here must be a UILabelLayer.
UILabel::UILabel(const CGRect& frame) : UIView(frame, std::make_shared<UILabelLayer>()) {}

void UILabel::setFont(const UIFont& font) {
  auto attributes = labelLayer()->attributes();
  attributes.font = font;
  labelLayer()->setAttributes(attributes);
}

void UILabel::setTextColor(const UIColor& color) {
  auto attributes = labelLayer()->attributes();
  attributes.color = color;
  labelLayer()->setAttributes(attributes);
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  auto attributes = labelLayer()->attributes();
  attributes.alignment = alignment;
  labelLayer()->setAttributes(attributes);
}

void UILabel::setNumberOfLines(int lines) {
  auto attributes = labelLayer()->attributes();
  attributes.numberOfLines = std::max(0, lines);
  labelLayer()->setAttributes(attributes);
}

// Only the width limits the text; size.height is ignored.
CGSize UILabel::sizeThatFits(CGSize size) const {
  return NSStringDrawing::sizeOfText(text(), labelLayer()->attributes(), size.width);
}
