#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// One sideloaded subtitle file, built from an element of the `textTracks` property.
// Every text field falls back to "" when its key is missing or not text.
class TextTrack {
 public:
  explicit TextTrack(const OptionalValue& json = std::nullopt);

  // One record per element of `list`, in order; an element that is not a map gives a
  // record built from no map. An absent value, or one that is not a list, gives no list.
  static std::optional<std::vector<TextTrack>> listFrom(const OptionalValue& list);

  std::string type;      // MIME type; "disabled" looks a local file up in the caches directory
  std::string language;  // compared with the selection criteria's value
  std::string title;     // compared with the selection criteria's value
  std::string uri;       // network URL, "file://" URL, or a path below documents or caches
  OptionalValue json;    // the map this record was built from; handed back in events
};
