#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ios/Video/CustomMetadata.h"
#include "platform/core/Value.h"

// What to play: the parsed `src` property. A plain value, built once and copied freely;
// the component reads these fields and never the raw map.
//
// A value of another kind than the one a key expects counts as missing; nothing is
// converted between kinds ("true" is not a boolean, "100" is not a number).
class VideoSource {
 public:
  // Never fails. From no map (or a value that is not a map): every optional field absent,
  // every boolean false, `customMetadata` and `json` absent.
  explicit VideoSource(const OptionalValue& json = std::nullopt);

  std::optional<std::string> type;  // file extension or type of the source
  std::optional<std::string> uri;   // URL string, file path, bundle resource name or "ph://..."
  bool isNetwork = false;           // network URL: request headers and cookies apply
  bool isAsset = false;             // uri is the URL string of a local asset
  bool shouldCache = false;         // carried for the script; not consulted here

  // HTTP header fields, a map from name to any value in first-seen order. Present only
  // when "requestHeaders" is a list of maps; entries without a text "key" or without a
  // "value" are skipped, and a later entry with the same name replaces the earlier value.
  OptionalValue requestHeaders;

  std::optional<double> startPosition;  // milliseconds
  // The crop window in whole milliseconds, rounded half away from zero. A number that is
  // not finite or does not fit a signed 64-bit integer counts as missing.
  std::optional<std::int64_t> cropStart;
  std::optional<std::int64_t> cropEnd;

  // Present whenever the source was built from a map, from "metadata" when that is a map
  // and from no map otherwise (all fields absent).
  std::optional<CustomMetadata> customMetadata;
  OptionalValue json;  // the `src` map itself
};
