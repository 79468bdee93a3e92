/*
 * Checks that a text track copies its four text fields from a map, puts empty text where one is
 * missing or of another kind, and keeps the map.
 */
#include "ios/Video/TextTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextTrack, ReadsTextAndFallsBackToEmptyText) {
  struct Case {
    const char* given;
    std::vector<std::string> fields;  // type, language, title, uri
  };
  // Each field falls back by itself: in the last row the title is still read although language and
  // uri are missing.
  const std::vector<Case> cases = {
      {R"({"type": "text/vtt", "language": "fr", "title": "Français", "uri": "file:///s.vtt"})",
       {"text/vtt", "fr", "Français", "file:///s.vtt"}},
      {R"({"language": 7, "title": null, "uri": ["a"]})", {"", "", "", ""}},
      {R"({"type": "", "title": "English"})", {"", "", "English", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Value map = Value::parse(c.given);
    TextTrack track(map);
    // Comparing all four as one list shows a value that landed in the wrong field.
    EXPECT_EQ((std::vector<std::string>{track.type, track.language, track.title, track.uri}),
              c.fields);
    EXPECT_EQ(track.json, map);
  }
}

TEST(TextTrack, FromNoMapAllTextIsEmptyAndJsonAbsent) {
  for (const OptionalValue& input :
       std::vector<OptionalValue>{std::nullopt, Value(nullptr), Value("text/vtt")}) {
    // Text that looks like a type, "text/vtt", is still not a map, so it fills no field.
    TextTrack track(input);
    EXPECT_EQ(track.type, "");
    EXPECT_EQ(track.language, "");
    EXPECT_EQ(track.title, "");
    EXPECT_EQ(track.uri, "");
    EXPECT_FALSE(track.json);
  }
}

}  // namespace
