#pragma once

#include <optional>
#include <string>

#include "platform/CoreGraphics/CGGeometry.h"

// The weights of the system font, lightest first.
enum class UIFontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

// The weight named `name` ("ultraLight", "thin", "light", "regular", "medium", "semibold",
// "bold", "heavy", "black"); absent for any other text.
std::optional<UIFontWeight> UIFontWeightNamed(const std::string& name);

// The system font at a size, in points, and a weight. The system font here is DejaVu Sans
// (Debian's fonts-dejavu-core), with fontconfig's fallbacks for the scripts it lacks.
struct UIFont {
  CGFloat pointSize = 17;
  UIFontWeight weight = UIFontWeight::Regular;
  bool operator==(const UIFont&) const = default;

  static UIFont systemFontOfSize(CGFloat size, UIFontWeight weight = UIFontWeight::Regular) {
    return UIFont{size, weight};
  }
};
