/*
 * Checks which payloads `NumberPayloads` turns into a flat array of doubles, and how it numbers
 * the key lists that go with them. `read` gives an empty result for a payload that has to travel
 * as text. Otherwise it gives a shape, a count and the values, and `keys` turns that shape back
 * into names, so shapes have meaning only together with the instance that handed them out.
 */
#include "runtime/NumberPayloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(NumberPayloads, AMapOfFiniteExactNumbersGoesAsNumbersAndAnythingElseAsText) {
  // The edges are one and eight entries: an empty map and a ninth key both go as text.
  // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so it is
  // refused.
  const struct {
    const char* what;
    Value payload;
    bool asNumbers;
  } cases[] = {
      {"progress", {{"currentTime", 1.5}, {"target", 12}, {"atValue", std::uint64_t{3}}}, true},
      {"eight numbers",
       {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}},
       true},
      {"nine numbers",
       {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}, {"i", 9}},
       false},
      {"a string", {{"currentTime", 1.5}, {"title", "x"}}, false},
      {"a truth value", {{"isBuffering", true}}, false},
      {"a null", {{"error", nullptr}}, false},
      {"nested", {{"naturalSize", {{"width", 1}}}}, false},
      {"not finite", {{"rate", std::nan("")}}, false},
      {"beyond exact doubles", {{"big", std::int64_t{9007199254740993}}}, false},
      {"__proto__", {{"__proto__", 1}}, false},
      {"empty map", Value::object(), false},
      {"a list", {1, 2}, false},
  };
  NumberPayloads payloads;
  for (const auto& test : cases) {
    const auto numbers = payloads.read(test.payload);
    EXPECT_EQ(numbers.has_value(), test.asNumbers) << test.what;
    if (!numbers) continue;
    // Stops the test on a wrong count, since the loop below indexes the values by the payload's
    // own size.
    ASSERT_EQ(numbers->count, test.payload.size()) << test.what;
    std::size_t i = 0;
    // Values carry no names, so position i must mean the same entry in the payload, the shape's
    // keys and the values.
    for (const auto& [key, value] : test.payload.items()) {
      EXPECT_EQ(payloads.keys(numbers->shape)[i], key) << test.what;
      EXPECT_EQ(numbers->values[i++], value.get<double>()) << test.what;
    }
  }
}

TEST(NumberPayloads, TheSameKeysInTheSameOrderShareAShape) {
  NumberPayloads payloads;
  const auto first = payloads.read({{"currentTime", 1}, {"target", 2}});
  const auto again = payloads.read({{"currentTime", 3}, {"target", 4}});
  const auto reordered = payloads.read({{"target", 4}, {"currentTime", 3}});
  const auto longer = payloads.read({{"currentTime", 1}, {"target", 2}, {"atValue", 5}});
  ASSERT_TRUE(first && again && reordered && longer);
  EXPECT_EQ(first->shape, again->shape);
  EXPECT_NE(first->shape, reordered->shape);
  EXPECT_NE(first->shape, longer->shape);
  // Four reads leave three shapes, because the second reuses the first's.
  EXPECT_EQ(payloads.shapeCount(), 3u);
  EXPECT_EQ(payloads.keys(reordered->shape), (std::vector<std::string>{"target", "currentTime"}));
}

}  // namespace
