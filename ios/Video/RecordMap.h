#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// Reading helpers shared by the records built from the script's property maps. A record
// is built from a map or from nothing: a present value that is not a map counts as nothing.

// The map to read, or null when there is none.
inline const Value* recordMap(const OptionalValue& value) {
  return value && value->is_object() ? &*value : nullptr;
}

// The map itself, kept by a record in its `json` field; absent when there is none.
inline OptionalValue recordJson(const Value* map) {
  return map != nullptr ? OptionalValue(*map) : std::nullopt;
}

// Text under `key`, or absent when there is no map, no key, or a value of another kind.
inline std::optional<std::string> recordText(const Value* map, const std::string& key) {
  return map != nullptr ? stringForKey(*map, key) : std::nullopt;
}

// A number of any numeric kind under `key`, or absent; booleans are not numbers.
inline std::optional<double> recordNumber(const Value* map, const std::string& key) {
  return map != nullptr ? numberForKey(*map, key) : std::nullopt;
}

inline std::optional<bool> recordBool(const Value* map, const std::string& key) {
  return map != nullptr ? boolForKey(*map, key) : std::nullopt;
}

// One record per element of a list property, in order; an element that is not a map gives
// a record built from no map. An absent value, or one that is not a list, gives no list.
template <typename Record>
std::optional<std::vector<Record>> recordList(const OptionalValue& list) {
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<Record> records;
  records.reserve(list->size());
  for (const Value& element : *list) records.emplace_back(OptionalValue(element));
  return records;
}
