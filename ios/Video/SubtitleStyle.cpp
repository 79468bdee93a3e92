/*
 * Reads one number from a property map, falling back to fully opaque.
 */
#include "ios/Video/SubtitleStyle.h"

#include "ios/Video/RecordMap.h"

SubtitleStyle::SubtitleStyle(const OptionalValue& value) {
  opacity = recordNumber(recordMap(value), "opacity").value_or(1.0);
}
