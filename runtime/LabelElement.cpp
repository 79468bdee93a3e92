/*
 * Turns the property values the script sends into what UILabel accepts, replacing an absent,
 * unknown or unusable value with a default.
 */
#include "runtime/LabelElement.h"

#include <algorithm>
#include <cmath>

void LabelElement::setFontSize(double size) {
  UIFont current = font();
  current.pointSize = std::isfinite(size) && size > 0 ? size : UIFont{}.pointSize;
  setFont(current);
}

void LabelElement::setFontWeight(const std::optional<std::string>& weight) {
  UIFont current = font();
  current.weight = UIFontWeightNamed(weight.value_or("")).value_or(UIFontWeight::Regular);
  setFont(current);
}

void LabelElement::setScriptTextAlignment(const std::optional<std::string>& alignment) {
  setTextAlignment(NSTextAlignmentNamed(alignment.value_or("")).value_or(NSTextAlignment::Natural));
}

void LabelElement::setScriptNumberOfLines(double lines) {
  if (!std::isfinite(lines) || lines < 0) lines = 0;
  // The cap comes before the cast, since converting a double beyond int's range is undefined; 2.7
  // becomes 2.
  setNumberOfLines(static_cast<int>(std::min(lines, 1e6)));
}
