/*
 * Checks how CustomMetadata turns an optional map into text fields, and that two outcomes stay
 * distinct. Given a map, even an empty one, a field without usable text becomes empty text; given
 * no map, the fields and json are all absent.
 */
#include "ios/Video/CustomMetadata.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CustomMetadata, FromAMapReadsTextAndFallsBackToEmptyText) {
  const Value map = Value::parse(R"({
    "title": "Title", "subtitle": 3, "artist": null, "imageUri": "https://example.test/a.png"
  })");
  CustomMetadata metadata(map);
  EXPECT_EQ(metadata.title, "Title");
  EXPECT_EQ(metadata.subtitle, "");     // not text
  EXPECT_EQ(metadata.artist, "");       // null
  EXPECT_EQ(metadata.description, "");  // missing
  EXPECT_EQ(metadata.imageUri, "https://example.test/a.png");
  EXPECT_EQ(metadata.json, map);
}

TEST(CustomMetadata, FromAnEmptyMapEveryFieldIsEmptyText) {
  CustomMetadata metadata(Value::object());
  // Pointers to the members let one loop check all five fields without copying them.
  for (const auto* field : {&metadata.title, &metadata.subtitle, &metadata.artist,
                            &metadata.description, &metadata.imageUri}) {
    EXPECT_EQ(*field, "");
  }
  EXPECT_EQ(metadata.json, Value::object());
}

TEST(CustomMetadata, FromNoMapEveryFieldIsAbsent) {
  // Absent, null, plain text and an array all count as no map; the array does so even though its
  // one element is a map.
  for (const OptionalValue& input : std::vector<OptionalValue>{
           std::nullopt, Value(nullptr), Value("title"), Value::array({Value::object()})}) {
    // Names the failing input in the output, since the inner loop's checks look alike for each
    // one.
    SCOPED_TRACE(input ? input->dump() : "absent");
    CustomMetadata metadata(input);
    for (const auto* field : {&metadata.title, &metadata.subtitle, &metadata.artist,
                              &metadata.description, &metadata.imageUri}) {
      EXPECT_FALSE(*field);
    }
    EXPECT_FALSE(metadata.json);
  }
}

}  // namespace
