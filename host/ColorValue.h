#pragma once

#include <optional>
#include <string_view>

#include "platform/UIKit/UIColor.h"

// A colour as the script writes it: "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" in
// hexadecimal digits of either case (the alpha last; without it the colour is opaque).
// Absent for any other text.
inline std::optional<UIColor> colorFromHexText(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  text.remove_prefix(1);
  const std::size_t length = text.size();
  if (length != 3 && length != 4 && length != 6 && length != 8) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  double components[4] = {1, 1, 1, 1};
  const bool shortForm = length <= 4;
  const std::size_t count = shortForm ? length : length / 2;
  for (std::size_t i = 0; i < count; ++i) {
    int value = 0;
    if (shortForm) {
      const int d = digit(text[i]);
      if (d < 0) return std::nullopt;
      value = d * 17;
    } else {
      const int high = digit(text[2 * i]);
      const int low = digit(text[2 * i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      value = high * 16 + low;
    }
    components[i] = value / 255.0;
  }
  return UIColor{components[0], components[1], components[2], components[3]};
}
