#pragma once

#include <cstring>
#include <optional>

#include <mpv/client.h>

// Reading mpv's node values (maps, arrays and numbers of its properties).
namespace MpvNode {

// The value at `key` of a map; null when `map` is no map or has no such key.
inline const mpv_node* mapValue(const mpv_node& map, const char* key) {
  if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (std::strcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
  }
  return nullptr;
}

// A number (double or integer); absent for anything else.
inline std::optional<double> numberOf(const mpv_node* node) {
  if (!node) return std::nullopt;
  if (node->format == MPV_FORMAT_DOUBLE) return node->u.double_;
  if (node->format == MPV_FORMAT_INT64) return static_cast<double>(node->u.int64);
  return std::nullopt;
}

}  // namespace MpvNode
