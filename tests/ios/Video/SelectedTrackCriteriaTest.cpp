/*
 * Checks that the criteria take type and value from a map only when they are text, and keep the
 * map itself beside them.
 */
#include "ios/Video/SelectedTrackCriteria.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(SelectedTrackCriteria, ReadsTypeAndValueOnlyAsText) {
  struct Case {
    const char* given;
    std::string type;
    std::optional<std::string> value;
  };
  // The two fields fall back differently: an unusable type becomes empty text, an unusable value
  // becomes absent. So a type of 3 gives "" and a value of true gives nullopt, while an empty text
  // value stays present.
  const std::vector<Case> cases = {
      {R"({"type": "index", "value": 1})", "index", std::nullopt},  // an index must be text
      {R"({"type": "index", "value": "1"})", "index", "1"},
      {R"({"type": "language", "value": "fr"})", "language", "fr"},
      {R"({"type": "title", "value": ""})", "title", ""},
      {R"({"value": "fr"})", "", "fr"},
      {R"({"type": 3, "value": true})", "", std::nullopt},
      {R"({"type": "system", "value": null})", "system", std::nullopt},
      {"{}", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Value map = Value::parse(c.given);
    SelectedTrackCriteria criteria(map);
    EXPECT_EQ(criteria.type, c.type);
    EXPECT_EQ(criteria.value, c.value);
    EXPECT_EQ(criteria.json, map);
  }
}

TEST(SelectedTrackCriteria, FromNoMap) {
  // Plain text such as "disabled" is not taken as a type; without a map, json is absent too.
  for (const OptionalValue& input :
       std::vector<OptionalValue>{std::nullopt, Value(nullptr), Value("disabled")}) {
    SelectedTrackCriteria criteria(input);
    EXPECT_EQ(criteria.type, "");
    EXPECT_FALSE(criteria.value);
    EXPECT_FALSE(criteria.json);
  }
}

}  // namespace
