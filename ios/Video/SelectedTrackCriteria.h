#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

// Which audio or text track the script wants (`selectedAudioTrack`, `selectedTextTrack`).
//
// `type` is compared exactly: "disabled", "system", "language", "title" or "index"; any
// other text, "" included, is treated like "system" by the track selection. `value` is
// read only as text, so an index must arrive as its digits ("1", not 1).
class SelectedTrackCriteria {
 public:
  explicit SelectedTrackCriteria(const OptionalValue& json = std::nullopt);

  std::string type;                  // "" when missing or not text
  std::optional<std::string> value;  // absent when missing or not text
  OptionalValue json;                // the map this record was built from
};
