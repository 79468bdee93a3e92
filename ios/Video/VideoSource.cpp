#include "ios/Video/VideoSource.h"

#include <cmath>
#include <limits>

#include "ios/Video/RecordMap.h"

namespace {

// A list whose every element is a map becomes a name -> value map; anything else is no map.
OptionalValue readRequestHeaders(const Value* map) {
  const Value* list = map != nullptr ? valueForKey(*map, "requestHeaders") : nullptr;
  if (list == nullptr || !list->is_array()) return std::nullopt;
  for (const Value& entry : *list) {
    if (!entry.is_object()) return std::nullopt;
  }
  Value headers = Value::object();
  for (const Value& entry : *list) {
    std::optional<std::string> name = stringForKey(entry, "key");
    const Value* headerValue = valueForKey(entry, "value");
    if (!name || headerValue == nullptr) continue;
    // Replacing an existing name keeps its first position and takes the later value.
    headers[*name] = *headerValue;
  }
  return headers;
}

// Whole milliseconds, halves rounded away from zero. Integers are taken exactly; a number
// that is not finite or whose rounded value does not fit an int64 counts as missing.
std::optional<std::int64_t> readMilliseconds(const Value* map, const std::string& key) {
  const Value* v = map != nullptr ? valueForKey(*map, key) : nullptr;
  if (v == nullptr || !v->is_number()) return std::nullopt;
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  double rounded = std::round(v->get<double>());
  // -2^63 is representable exactly; 2^63 is the first double past the int64 range.
  constexpr double kLowest = -9223372036854775808.0;
  constexpr double kPastHighest = 9223372036854775808.0;
  if (!std::isfinite(rounded) || rounded < kLowest || rounded >= kPastHighest) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

VideoSource::VideoSource(const OptionalValue& value) {
  const Value* map = recordMap(value);
  type = recordText(map, "type");
  uri = recordText(map, "uri");
  isNetwork = recordBool(map, "isNetwork").value_or(false);
  isAsset = recordBool(map, "isAsset").value_or(false);
  shouldCache = recordBool(map, "shouldCache").value_or(false);
  requestHeaders = readRequestHeaders(map);
  startPosition = recordNumber(map, "startPosition");
  cropStart = readMilliseconds(map, "cropStart");
  cropEnd = readMilliseconds(map, "cropEnd");
  if (map != nullptr) {
    const Value* metadata = valueForKey(*map, "metadata");
    customMetadata.emplace(metadata != nullptr ? OptionalValue(*metadata) : std::nullopt);
  }
  json = recordJson(map);
}
