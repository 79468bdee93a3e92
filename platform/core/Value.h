#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// A value exchanged with the script: property maps, event payloads, option maps.
// Keys keep their insertion order. A map that was not given at all is an empty
// std::optional<Value>; a present null is Value(nullptr).
//
// Numbers keep their kind: integers stay integers (number_integer or number_unsigned),
// doubles stay doubles, and a single-precision float is stored as the double of the
// 32-bit value (see floatValue), so 0.1f reaches the script as 0.100000001490116.
using Value = nlohmann::ordered_json;
using OptionalValue = std::optional<Value>;

// The double of a 32-bit float, as the runtime hands a declared "float" to the script.
inline Value floatValue(float f) {
  return Value(static_cast<double>(f));
}

// Typed reads that treat a value of another kind as missing; no conversion between kinds.
inline const Value* valueForKey(const Value& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

inline std::optional<std::string> stringForKey(const Value& map, const std::string& key) {
  const Value* v = valueForKey(map, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// Any numeric kind (integer, unsigned, float) read as a double; booleans are not numbers.
inline std::optional<double> numberForKey(const Value& map, const std::string& key) {
  const Value* v = valueForKey(map, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

inline std::optional<bool> boolForKey(const Value& map, const std::string& key) {
  const Value* v = valueForKey(map, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}
