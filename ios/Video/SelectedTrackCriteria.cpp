/*
 * Builds a track choice from a property map, reading both fields only as text.
 */
#include "ios/Video/SelectedTrackCriteria.h"

#include "ios/Video/RecordMap.h"

SelectedTrackCriteria::SelectedTrackCriteria(const OptionalValue& value) {
  const Value* map = recordMap(value);
  type = recordText(map, "type").value_or("");
  this->value = recordText(map, "value");
  json = recordJson(map);
}
