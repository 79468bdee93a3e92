#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// One chapter marker, built from an element of the `chapters` property.
class Chapter {
 public:
  explicit Chapter(const OptionalValue& json = std::nullopt);

  // One record per element of `list`, in order; an element that is not a map gives a
  // record built from no map. An absent value, or one that is not a list, gives no list.
  static std::optional<std::vector<Chapter>> listFrom(const OptionalValue& list);

  std::string title;               // "" when missing or not text
  std::optional<std::string> uri;  // URL string of the chapter's artwork
  double startTime = 0;            // seconds on the item's timeline; 0 when missing
  double endTime = 0;              // seconds on the item's timeline; 0 when missing
  OptionalValue json;              // the map this record was built from
};
