/*
 * Builds chapter records from loosely typed values, reading each key on its own, so a missing one
 * takes its default and the rest still load.
 */
#include "ios/Video/Chapter.h"

#include "ios/Video/RecordMap.h"

Chapter::Chapter(const OptionalValue& value) {
  const Value* map = recordMap(value);
  title = recordText(map, "title").value_or("");
  uri = recordText(map, "uri");
  startTime = recordNumber(map, "startTime").value_or(0);
  endTime = recordNumber(map, "endTime").value_or(0);
  json = recordJson(map);
}

std::optional<std::vector<Chapter>> Chapter::listFrom(const OptionalValue& list) {
  return recordList<Chapter>(list);
}
