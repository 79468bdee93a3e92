/*
 * Checks that a subtitle style reads its opacity from any JSON number and otherwise uses 1.0.
 */
#include "ios/Video/SubtitleStyle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SubtitleStyle, OpacityReadsAnyNumberAndDefaultsToOne) {
  struct Case {
    OptionalValue given;
    double opacity;
  };
  // Zero, whole or fractional, is a real value and must not trigger the default. Text and booleans
  // are not converted, and a bare number outside a map gives 1.0 as well.
  const std::vector<Case> cases = {
      {Value::parse(R"({"opacity": 0.5})"), 0.5},
      {Value::parse(R"({"opacity": 0})"), 0.0},
      {Value::parse(R"({"opacity": 0.0})"), 0.0},
      {Value::parse(R"({"opacity": -3})"), -3.0},  // stored as given, not clamped
      {Value::parse(R"({"opacity": 2})"), 2.0},
      {Value::parse(R"({"opacity": "0"})"), 1.0},
      {Value::parse(R"({"opacity": false})"), 1.0},
      {Value::parse(R"({"opacity": null})"), 1.0},
      {Value::object(), 1.0},
      {Value(0), 1.0},
      {std::nullopt, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given->dump() : "absent");
    EXPECT_EQ(SubtitleStyle(c.given).opacity, c.opacity);
  }
}

}  // namespace
