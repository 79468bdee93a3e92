#include "ios/Video/CustomMetadata.h"

#include "ios/Video/RecordMap.h"

namespace {
// Present text, "" standing in for a missing key or a value of another kind; absent when
// there is no map at all.
std::optional<std::string> metadataText(const Value* map, const std::string& key) {
  if (map == nullptr) return std::nullopt;
  return recordText(map, key).value_or("");
}
}  // namespace

CustomMetadata::CustomMetadata(const OptionalValue& value) {
  const Value* map = recordMap(value);
  title = metadataText(map, "title");
  subtitle = metadataText(map, "subtitle");
  artist = metadataText(map, "artist");
  description = metadataText(map, "description");
  imageUri = metadataText(map, "imageUri");
  json = recordJson(map);
}
