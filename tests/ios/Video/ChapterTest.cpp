/*
 * Checks how a Chapter is read from an optional map: matching kinds are copied, anything else
 * falls back to a default, and the source map is kept in json. Input that is no map at all leaves
 * json empty too, which tells it apart from a map with unusable entries.
 */
#include "ios/Video/Chapter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Chapter, ReadsEveryKeyAndKeepsTheMap) {
  const Value map = Value::parse(
      R"({"title": "Intro", "uri": "https://example.test/c.png", "startTime": 0.5, "endTime": 12})");
  Chapter chapter(map);
  EXPECT_EQ(chapter.title, "Intro");
  EXPECT_EQ(chapter.uri, "https://example.test/c.png");
  EXPECT_EQ(chapter.startTime, 0.5);
  EXPECT_EQ(chapter.endTime, 12.0);
  EXPECT_EQ(chapter.json, map);
}

TEST(Chapter, MissingOrOtherKindsGiveDefaults) {
  // Each key is present but of the wrong kind. The text "10" is not parsed into a start time of
  // 10; it gives 0.
  const Value map =
      Value::parse(R"({"title": 1, "uri": false, "startTime": "10", "endTime": true})");
  Chapter chapter(map);
  EXPECT_EQ(chapter.title, "");
  EXPECT_FALSE(chapter.uri);
  EXPECT_EQ(chapter.startTime, 0.0);
  EXPECT_EQ(chapter.endTime, 0.0);
  EXPECT_EQ(chapter.json, map);

  // Empty text is still text, so the uri is present and empty, unlike the absent uri above.
  Chapter emptyUri(Value::parse(R"({"uri": ""})"));
  EXPECT_EQ(emptyUri.uri, "");
}

TEST(Chapter, FromNoMap) {
  for (const OptionalValue& input :
       std::vector<OptionalValue>{std::nullopt, Value(nullptr), Value(5)}) {
    Chapter chapter(input);
    EXPECT_EQ(chapter.title, "");
    EXPECT_FALSE(chapter.uri);
    EXPECT_EQ(chapter.startTime, 0.0);
    EXPECT_EQ(chapter.endTime, 0.0);
    EXPECT_FALSE(chapter.json);
  }
}

}  // namespace
