/*
 * Fills subtitle records from property maps. A null map passes through each reader, so the text
 * fields become "" and json stays absent.
 */
#include "ios/Video/TextTrack.h"

#include "ios/Video/RecordMap.h"

TextTrack::TextTrack(const OptionalValue& value) {
  const Value* map = recordMap(value);
  type = recordText(map, "type").value_or("");
  language = recordText(map, "language").value_or("");
  title = recordText(map, "title").value_or("");
  uri = recordText(map, "uri").value_or("");
  json = recordJson(map);
}

std::optional<std::vector<TextTrack>> TextTrack::listFrom(const OptionalValue& list) {
  return recordList<TextTrack>(list);
}
