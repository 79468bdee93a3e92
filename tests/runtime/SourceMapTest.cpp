/*
 * Checks that a version 3 source map turns positions in a bundle into places in its sources, and
 * that stack traces are rewritten through such maps. SourceMap::parse takes the JSON and a base
 * folder, and either yields a map to look places up in or fills in a problem text. StackMapper
 * works a step higher: it finds the map comment in a bundle's text, keeps the map under the
 * bundle's URL and then rewrites the frames that name that URL.
 */
#include "runtime/SourceMap.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/StackMapper.h"

namespace {

// Line 1 of the bundle from a.ts line 1; line 2 from a.ts 2:1, from column 5 from b.ts 10:3,
// from column 9 generated code; line 3 not covered; line 4 from a.ts 7:2 (a segment whose
// source, line and column step back).
constexpr const char* kMap =
    R"({"version":3,"sourceRoot":"src","sources":["a.ts","../lib/b.ts"],"names":[],)"
    R"("mappings":"AAAA;AACA,ICQE,I;;ADHD"})";

}  // namespace

// Lines and columns count from one on both sides, and a segment covers the columns up to the next
// segment's start: 2:4 still belongs to the one at column 1, while 2:5 begins the one from b.ts. A
// source's path joins the base folder, the sourceRoot and the entry, so /app/dist, src and
// ../lib/b.ts give /app/dist/lib/b.ts.
TEST(SourceMap, DecodesTheMappingsIntoPlacesOfTheSources) {
  std::string problem;
  auto map = SourceMap::parse(kMap, "/app/dist", &problem);
  ASSERT_TRUE(map) << problem;
  EXPECT_EQ(map->sourceCount(), 2u);
  const struct {
    int line, column;
    const char* source;
    int sourceLine, sourceColumn;
  } cases[] = {
      {1, 1, "/app/dist/src/a.ts", 1, 1},   {1, 40, "/app/dist/src/a.ts", 1, 1},
      {2, 1, "/app/dist/src/a.ts", 2, 1},   {2, 4, "/app/dist/src/a.ts", 2, 1},
      {2, 5, "/app/dist/lib/b.ts", 10, 3},  {2, 8, "/app/dist/lib/b.ts", 10, 3},
      {4, 1, "/app/dist/src/a.ts", 7, 2},
  };
  for (const auto& c : cases) {
    auto place = map->lookup(c.line, c.column);
    ASSERT_TRUE(place) << c.line << ":" << c.column;
    EXPECT_EQ(place->source, c.source) << c.line << ":" << c.column;
    EXPECT_EQ(place->line, c.sourceLine) << c.line << ":" << c.column;
    EXPECT_EQ(place->column, c.sourceColumn) << c.line << ":" << c.column;
  }
  // The segment at column 9 names no source, and so ends the reach of the b.ts segment before it.
  EXPECT_FALSE(map->lookup(2, 9));  // generated code
  EXPECT_FALSE(map->lookup(3, 1));  // a line without segments
  EXPECT_FALSE(map->lookup(9, 1));  // beyond the map
  EXPECT_FALSE(map->lookup(0, 1));
}

// The texts are compared whole, so rewording one in the parser breaks this test. The character in
// a decoding problem counts from zero: "A!" fails at 1, and "AAAg" at 4, its length, because
// another digit is still due there.
TEST(SourceMap, WhatIsNotAMapSaysWhy) {
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {"not json", "not a version 3 source map"},
      {R"({"version":2,"sources":[],"mappings":""})", "not a version 3 source map"},
      {R"({"version":3,"mappings":""})", "a source map needs \"sources\" and \"mappings\""},
      {R"({"version":3,"sources":["a"],"mappings":"A!"})", "the mappings do not decode at character 1"},
      {R"({"version":3,"sources":["a"],"mappings":"AA"})", "a segment of the mappings has 2 numbers"},
      {R"({"version":3,"sources":["a"],"mappings":"ACAA"})",
       "a segment of the mappings points outside the sources"},
      {R"({"version":3,"sources":["a"],"mappings":"AAAg"})",
       "the mappings do not decode at character 4"},  // a continuation digit at the end
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(SourceMap::parse(c.json, "/", &problem)) << c.json;
    EXPECT_EQ(problem, c.problem) << c.json;
  }
}

TEST(StackMapper, MapsTheFramesOfTheBundleOnlyAndKeepsTheRest) {
  StackMapper mapper;
  // The same map, inline: {"version":3,"sources":["app.ts"],"mappings":"AAAA;AAEE"}
  const std::string bundle =
      "one();\ntwo();\n//# sourceMappingURL=data:application/json;base64,"
      "eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbImFwcC50cyJdLCJtYXBwaW5ncyI6IkFBQUE7QUFFRSJ9\n\n";
  EXPECT_EQ(mapper.load(bundle, "file:///app/main.jsbundle"), std::nullopt);
  EXPECT_TRUE(mapper.hasMaps());
  EXPECT_EQ(mapper.mapStack("two@file:///app/main.jsbundle:2:7\n"
                            "file:///app/main.jsbundle:1:1\n"
                            "other@file:///app/other.js:2:7\n"
                            "forEach@[native code]\n"
                            "far@file:///app/main.jsbundle:30:1"),
            "two@/app/app.ts:3:3\n"
            "/app/app.ts:1:1\n"
            "other@file:///app/other.js:2:7\n"
            "forEach@[native code]\n"
            "far@file:///app/main.jsbundle:30:1");
  EXPECT_EQ(mapper.mapPlace("file:///app/main.jsbundle:2:x"), std::nullopt);

  // A comment that is not the last thing in the bundle names no map.
  StackMapper none;
  // No problem text can mean a loaded map or a bundle that names none; hasMaps() tells the two
  // apart.
  EXPECT_EQ(none.load("//# sourceMappingURL=a.map\nmore();\n", "file:///app/b.js"), std::nullopt);
  EXPECT_FALSE(none.hasMaps());
  EXPECT_EQ(none.load("x();\n//# sourceMappingURL=https://elsewhere/a.map\n", "file:///app/b.js"),
            "the source map https://elsewhere/a.map is not a file beside the bundle");
  EXPECT_EQ(none.load("x();\n//# sourceMappingURL=data:application/json;base64,%%%\n",
                      "file:///app/b.js"),
            "the inline source map is not a data URL that decodes");
}
