/*
 * Turns a flat object of one to eight numbers into an array of doubles plus the index of its key
 * list, and gives up with an absent result at the first entry that does not fit. The index is
 * looked up only once every value has passed, so a refused payload leaves no new shape behind.
 * Shapes are only ever appended, so an index keeps its meaning as long as the object lives.
 */
#include "runtime/NumberPayloads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// A double holds every integer up to this one exactly.
constexpr std::int64_t kExactIntegers = std::int64_t{1} << 53;

std::optional<double> numberOf(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_float: {
      const double number = value.get<double>();
      if (!std::isfinite(number)) return std::nullopt;  // the text would say null
      return number;
    }
    case Value::value_t::number_integer: {
      const std::int64_t number = value.get<std::int64_t>();
      // Past 2^53 neighbours collapse: 9007199254740993 would arrive as 9007199254740992.
      if (number > kExactIntegers || number < -kExactIntegers) return std::nullopt;
      return static_cast<double>(number);
    }
    case Value::value_t::number_unsigned: {
      const std::uint64_t number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(kExactIntegers)) return std::nullopt;
      return static_cast<double>(number);
    }
    default:
      return std::nullopt;
  }
}
}  // namespace

std::optional<NumberPayloads::Numbers> NumberPayloads::read(const Value& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto& entries = payload.get_ref<const Value::object_t&>();
  if (entries.empty() || entries.size() > kMaxValues) return std::nullopt;
  Numbers numbers;
  for (const auto& [key, value] : entries) {
    // A literal's "__proto__" sets the prototype where the JSON reader makes a property.
    if (key == "__proto__") return std::nullopt;
    const auto number = numberOf(value);
    if (!number) return std::nullopt;
    numbers.values[numbers.count++] = *number;
  }
  numbers.shape = shapeOf(entries);
  return numbers;
}

std::size_t NumberPayloads::shapeOf(const Value::object_t& entries) {
  // Keys are compared by position because the values are stored by position. After {"a":1,"b":2}
  // takes shape 0 and {"a":5} shape 1, {"a":7,"b":8} finds shape 0 again. The sizes must match
  // first, as std::equal reads one entry for each key.
  for (std::size_t shape = 0; shape < shapes_.size(); ++shape) {
    const auto& keys = shapes_[shape];
    if (keys.size() != entries.size()) continue;
    if (std::equal(keys.begin(), keys.end(), entries.begin(),
                   [](const std::string& key, const auto& entry) { return key == entry.first; })) {
      return shape;
    }
  }
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(entry.first);
  shapes_.push_back(std::move(keys));
  return shapes_.size() - 1;
}
