#pragma once

#include "platform/core/Value.h"

// The `subtitleStyle` property. Only the opacity is read; any number is stored as given
// (not clamped). An opacity of exactly 0 makes the observer suppress the player's own
// subtitle rendering for the next item it attaches.
class SubtitleStyle {
 public:
  explicit SubtitleStyle(const OptionalValue& json = std::nullopt);

  double opacity = 1.0;  // 1.0 when missing or not a number
};
