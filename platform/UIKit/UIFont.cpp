/*
 * Turns the text names of font weights and text alignments into enum values, with nullopt for text
 * that matches no name.
 */
#include "platform/UIKit/UIFont.h"

#include <array>
#include <utility>

#include "platform/UIKit/NSTextAlignment.h"

std::optional<UIFontWeight> UIFontWeightNamed(const std::string& name) {
  // Keep the count equal to the entries: a larger one leaves null names, which the comparison
  // below must not meet.
  static constexpr std::array<std::pair<const char*, UIFontWeight>, 9> kNames{{
      {"ultraLight", UIFontWeight::UltraLight},
      {"thin", UIFontWeight::Thin},
      {"light", UIFontWeight::Light},
      {"regular", UIFontWeight::Regular},
      {"medium", UIFontWeight::Medium},
      {"semibold", UIFontWeight::Semibold},
      {"bold", UIFontWeight::Bold},
      {"heavy", UIFontWeight::Heavy},
      {"black", UIFontWeight::Black},
  }};
  // The match is exact and case-sensitive: "semibold" gives Semibold, "SemiBold" gives nullopt.
  for (const auto& [text, weight] : kNames) {
    if (name == text) return weight;
  }
  return std::nullopt;
}

std::optional<NSTextAlignment> NSTextAlignmentNamed(const std::string& name) {
  if (name == "left") return NSTextAlignment::Left;
  if (name == "center") return NSTextAlignment::Center;
  if (name == "right") return NSTextAlignment::Right;
  if (name == "justified") return NSTextAlignment::Justified;
  if (name == "natural") return NSTextAlignment::Natural;
  return std::nullopt;
}
