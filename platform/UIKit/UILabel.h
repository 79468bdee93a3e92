#pragma once

#include <memory>
#include <string>

#include "platform/UIKit/NSStringDrawing.h"
#include "platform/UIKit/UILabelLayer.h"
#include "platform/UIKit/UIView.h"

// A view that shows a text: its font, colour and alignment, on as many lines as
// numberOfLines allows (0: as many as fit its bounds), wrapped at its width and ending in an
// ellipsis when it does not fit, the lines centred vertically. Drawn by its layer
// (UILabelLayer). Made with std::make_shared; main queue only.
class UILabel : public UIView {
 public:
  explicit UILabel(const CGRect& frame = CGRectZero);

  const std::string& text() const { return labelLayer()->string(); }
  void setText(std::string text) { labelLayer()->setString(std::move(text)); }
  UIFont font() const { return labelLayer()->attributes().font; }
  void setFont(const UIFont& font);
  UIColor textColor() const { return labelLayer()->attributes().color; }
  void setTextColor(const UIColor& color);
  NSTextAlignment textAlignment() const { return labelLayer()->attributes().alignment; }
  void setTextAlignment(NSTextAlignment alignment);
  int numberOfLines() const { return labelLayer()->attributes().numberOfLines; }
  // A negative number counts as 0.
  void setNumberOfLines(int lines);

  // The size the text takes within `size`'s width (0: no limit).
  CGSize sizeThatFits(CGSize size) const;

  UILabelLayer* labelLayer() const { return static_cast<UILabelLayer*>(layer().get()); }
};
