#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

// Descriptive metadata of an item, read from the "metadata" map of a source and published
// as the player item's external metadata.
//
// Built from a map, every text field is present: a missing key, or a value that is not
// text, gives "". Built from no map (or from a value that is not a map), every field,
// `json` included, is absent.
class CustomMetadata {
 public:
  explicit CustomMetadata(const OptionalValue& json = std::nullopt);

  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  std::optional<std::string> artist;
  std::optional<std::string> description;
  std::optional<std::string> imageUri;  // URL string of the artwork image
  OptionalValue json;                   // the map this record was built from
};
