/*
 * Checks how a video source is read from a loosely typed map. Each key is read by itself: a value
 * of the wrong kind leaves that one field missing and the others untouched, and no text or boolean
 * is turned into a number. Most tests build a source from JSON and compare its fields; sourceWith
 * narrows this to one key, and expectEveryFieldMissing covers the case where nothing usable was
 * given. Numbers, crop times and request headers have rules of their own, each traced by a table.
 */
#include "ios/Video/VideoSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The map holds this key alone, so any other field that turns up set was read from the wrong key.
VideoSource sourceWith(const char* key, const Value& value) {
  Value map = Value::object();
  map[key] = value;
  return VideoSource(map);
}

// Every field read from a key holds its missing value.
void expectEveryFieldMissing(const VideoSource& source) {
  // The flags are plain false when missing, the rest are absent. Metadata and json are left to the
  // callers, because a source built from a map has both even when every other key is unusable.
  EXPECT_FALSE(source.type);
  EXPECT_FALSE(source.uri);
  EXPECT_FALSE(source.isNetwork);
  EXPECT_FALSE(source.isAsset);
  EXPECT_FALSE(source.shouldCache);
  EXPECT_FALSE(source.requestHeaders);
  EXPECT_FALSE(source.startPosition);
  EXPECT_FALSE(source.cropStart);
  EXPECT_FALSE(source.cropEnd);
}

TEST(VideoSource, FromNoMapEveryFieldIsAbsentOrFalse) {
  // A list holding a map is still not a map, so its element is not picked up.
  const std::vector<OptionalValue> noMaps = {std::nullopt, Value(nullptr), Value("uri"),
                                             Value::array({Value::object()}), Value(3)};
  for (const OptionalValue& input : noMaps) {
    SCOPED_TRACE(input ? input->dump() : "absent");
    VideoSource source(input);
    expectEveryFieldMissing(source);
    EXPECT_FALSE(source.customMetadata);
    EXPECT_FALSE(source.json);
  }
}

TEST(VideoSource, ReadsEveryKeyAndKeepsTheMap) {
  const Value map = Value::parse(R"({
    "uri": "https://example.test/a.m3u8", "type": "m3u8", "isNetwork": true,
    "isAsset": true, "shouldCache": true, "startPosition": 1500.5,
    "cropStart": 1000, "cropEnd": 5000,
    "requestHeaders": [{"key": "Authorization", "value": "Bearer t"}],
    "metadata": {"title": "T", "artist": "A"}
  })");
  VideoSource source(map);
  EXPECT_EQ(source.type, "m3u8");
  EXPECT_EQ(source.uri, "https://example.test/a.m3u8");
  EXPECT_TRUE(source.isNetwork);
  EXPECT_TRUE(source.isAsset);
  EXPECT_TRUE(source.shouldCache);
  // The list of key and value pairs is folded into one map from header name to value.
  EXPECT_EQ(source.requestHeaders, Value::parse(R"({"Authorization": "Bearer t"})"));
  EXPECT_EQ(source.startPosition, 1500.5);
  EXPECT_EQ(source.cropStart, 1000);
  EXPECT_EQ(source.cropEnd, 5000);
  ASSERT_TRUE(source.customMetadata);
  EXPECT_EQ(source.customMetadata->title, "T");
  EXPECT_EQ(source.customMetadata->artist, "A");
  // With a metadata map present, a text it lacks reads as empty rather than absent.
  EXPECT_EQ(source.customMetadata->subtitle, "");
  EXPECT_EQ(source.customMetadata->json, map["metadata"]);
  EXPECT_EQ(source.json, map);
}

// Every key given a value of another kind reads as missing; nothing is converted.
TEST(VideoSource, ValuesOfAnotherKindReadAsMissing) {
  const Value map = Value::parse(R"({
    "uri": 42, "type": false, "isNetwork": "true", "isAsset": 1, "shouldCache": null,
    "startPosition": "100", "cropStart": "5", "cropEnd": true,
    "requestHeaders": {"key": "a", "value": "b"}, "metadata": "title"
  })");
  VideoSource source(map);
  expectEveryFieldMissing(source);
  EXPECT_EQ(source.json, map);
  // Still present, built from no map.
  ASSERT_TRUE(source.customMetadata);
  // Without a metadata map the title is absent, unlike the empty text a map without a title gives.
  EXPECT_FALSE(source.customMetadata->title);
  EXPECT_FALSE(source.customMetadata->json);
}

TEST(VideoSource, EmptyTextStaysPresent) {
  // Empty text is a value of the right kind, so it must stay distinct from a missing key.
  VideoSource source(Value::parse(R"({"uri": "", "type": ""})"));
  EXPECT_EQ(source.uri, "");
  EXPECT_EQ(source.type, "");
}

TEST(VideoSource, StartPositionReadsAnyNumberKind) {
  struct Case {
    Value given;
    std::optional<double> expected;
  };
  // Signed, unsigned and fractional numbers all become a double. 3000000000 is beyond a signed
  // 32-bit integer and must still arrive as 3e9; negative values are kept.
  const std::vector<Case> cases = {
      {Value(0), 0.0},      {Value(0.0), 0.0},         {Value(2500), 2500.0}, {Value(12.75), 12.75},
      {Value(-3), -3.0},    {Value(3000000000u), 3e9}, {Value("100"), {}},    {Value(true), {}},
      {Value(nullptr), {}}, {Value::array(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.dump());
    EXPECT_EQ(sourceWith("startPosition", c.given).startPosition, c.expected);
  }
}

TEST(VideoSource, CropTimesRoundHalvesAwayFromZeroAndRejectUnrepresentable) {
  // These are the ends of the range a crop time can hold, -2^63 and 2^63 - 1.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    Value given;
    std::optional<std::int64_t> expected;
  };
  // A double is rounded first, with halves moving away from zero: 2.5 gives 3, -0.5 gives -1, -0.4
  // gives 0. The result must then fit 64 signed bits. -2^63 is exact as a double and passes, while
  // 2^63 is one too many and reads as missing, as do infinities and NaN.
  const std::vector<Case> cases = {
      {Value(2.5), 3},
      {Value(-0.5), -1},
      {Value(-1.5), -2},
      {Value(1.5), 2},
      {Value(0.5), 1},
      {Value(2.4), 2},
      {Value(-2.4), -2},
      {Value(2.6), 3},
      {Value(0.0), 0},
      {Value(-0.4), 0},
      {Value(7), 7},
      {Value(-7), -7},
      {Value(kMax), kMax},  // integers are taken exactly, not through a double
      {Value(kMin), kMin},
      {Value(static_cast<std::uint64_t>(kMax)), kMax},
      {Value(static_cast<std::uint64_t>(kMax) + 1), std::nullopt},
      {Value(-9223372036854775808.0), kMin},
      {Value(9223372036854775807.0), std::nullopt},  // that double is 2^63
      {Value(1e19), std::nullopt},
      {Value(-1e19), std::nullopt},
      {Value(kInf), std::nullopt},
      {Value(-kInf), std::nullopt},
      {Value(std::nan("")), std::nullopt},
      {Value("5"), std::nullopt},
      {Value(true), std::nullopt},
      {Value(nullptr), std::nullopt},
  };
  for (const char* key : {"cropStart", "cropEnd"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.given.dump());
      VideoSource source = sourceWith(key, c.given);
      const auto& read = std::string(key) == "cropStart" ? source.cropStart : source.cropEnd;
      // Checking the key that was not given catches a reader that fills both crop fields from one
      // key.
      const auto& other = std::string(key) == "cropStart" ? source.cropEnd : source.cropStart;
      EXPECT_EQ(read, c.expected);
      EXPECT_FALSE(other);
    }
  }
}

TEST(VideoSource, RequestHeadersFromAListOfMaps) {
  struct Case {
    const char* given;                  // JSON of the "requestHeaders" value
    std::optional<std::string> result;  // JSON of the header map, in its order
  };
  // One element that is not a map rejects the whole list, but a map without a text key or without
  // a value is only skipped, so a list of such maps gives an empty header map. Values of any kind
  // are kept, null included. A repeated name takes the later value in its first place: A=1, B=2,
  // A=3 gives A=3, B=2.
  const std::vector<Case> cases = {
      {R"({"key": "a", "value": "b"})", std::nullopt},
      {R"("Authorization: x")", std::nullopt},
      {"null", std::nullopt},
      {R"([{"key": "a", "value": "b"}, 3])", std::nullopt},
      {R"([{"key": "a", "value": "b"}, null])", std::nullopt},
      {R"([{"key": "a", "value": "b"}, [{"key": "c", "value": "d"}]])", std::nullopt},
      {"[]", "{}"},
      {R"([{"key": "A", "value": "1"}, {"key": "B", "value": "2"}, {"key": "A", "value": "3"}])",
       R"({"A":"3","B":"2"})"},
      {R"([{"key": 1, "value": "x"}, {"key": "NoValue"}, {"value": "v"}, {"key": null, "value": 1},
           {"key": "N", "value": 5}, {"key": "Z", "value": null}, {"key": "M", "value": {"k": [1]}},
           {"key": "", "value": "empty name"}])",
       R"({"N":5,"Z":null,"M":{"k":[1]},"":"empty name"})"},
      {R"([{}, {"other": 1}])", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    VideoSource source = sourceWith("requestHeaders", Value::parse(c.given));
    // Stops here when presence differs, so the optional is not dereferenced while empty.
    ASSERT_EQ(source.requestHeaders.has_value(), c.result.has_value());
    if (c.result) {
      EXPECT_TRUE(source.requestHeaders->is_object());
      // Comparing the dumped text makes the order of the headers count, not just their contents.
      EXPECT_EQ(source.requestHeaders->dump(), *c.result);
    }
  }
}

TEST(VideoSource, MetadataIsPresentWheneverTheSourceHasAMap) {
  // Callers can rely on the metadata object whenever the source had a map; its own json tells
  // whether a metadata map was given.
  VideoSource without(Value::parse(R"({"uri": "a.mp4"})"));
  ASSERT_TRUE(without.customMetadata);
  EXPECT_FALSE(without.customMetadata->title);
  EXPECT_FALSE(without.customMetadata->imageUri);
  EXPECT_FALSE(without.customMetadata->json);

  // An existing metadata map changes the missing title from absent to empty text.
  VideoSource untitled(Value::parse(R"({"metadata": {"artist": "A"}})"));
  ASSERT_TRUE(untitled.customMetadata);
  EXPECT_EQ(untitled.customMetadata->title, "");
  EXPECT_EQ(untitled.customMetadata->artist, "A");
}

}  // namespace
