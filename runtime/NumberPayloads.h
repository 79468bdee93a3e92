#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The event payloads made of numbers alone, such as the progress an element reports four
// times a second, reach the script without text: the native side writes the numbers into a
// buffer the script shares and names the keys by a shape, a list of keys the script has
// learnt once, and the script makes the object from them. The object is the one the JSON of
// the payload reads as. Other payloads (nested, with strings, truth values or nulls, a number
// that is not finite or not exact as a double, a "__proto__" key) go as text.
class NumberPayloads {
 public:
  static constexpr std::size_t kMaxValues = 8;
  struct Numbers {
    std::size_t shape = 0;
    std::size_t count = 0;
    std::array<double, kMaxValues> values{};
  };

  // The payload's numbers and the shape of its keys (a new shape is learnt here); absent
  // when the payload goes as text.
  std::optional<Numbers> read(const Value& payload);
  // The keys of `shape`, in the payload's order.
  const std::vector<std::string>& keys(std::size_t shape) const { return shapes_[shape]; }
  std::size_t shapeCount() const { return shapes_.size(); }

 private:
  std::size_t shapeOf(const Value::object_t& entries);

  std::vector<std::vector<std::string>> shapes_;
};
