/*
 * Checks both uses of a ValueShape: finding where a value departs from its declared shape, and
 * printing that shape as TypeScript. For the first, one valid value is built, changed in one place
 * for each case and passed to mismatch, which answers nothing or a message led by the path to the
 * problem. For the second, named shapes are collected from a payload and printed as declarations,
 * while uses of them print just the name.
 */
#include "platform/core/ValueShape.h"

#include <gtest/gtest.h>

namespace {

using S = ValueShape;

// Combines required and optional keys, a nullable value, literals, a nested map and a list, so
// that each case below can break one of them.
S progress() {
  return S::object({S::field("currentTime", S::number()), S::field("atValue", S::integer()),
                    S::field("target", S::oneOf({S::integer(), S::null()})),
                    S::optionalField("note", S::string()),
                    S::field("size", S::object({S::field("orientation",
                                                         S::oneOf({S::literal("landscape"),
                                                                   S::literal("portrait")}))})),
                    S::field("tracks", S::arrayOf(S::object({S::field("index", S::integer())})))})
      .named("Progress");
}

// Fits progress() as it stands. The optional "note" is left out, so the unchanged case also shows
// that its absence is accepted.
Value good() {
  return Value{{"currentTime", 1.5},
               {"atValue", 3},
               {"target", nullptr},
               {"size", {{"orientation", "portrait"}}},
               {"tracks", Value::array({Value{{"index", 0}}})}};
}

TEST(ValueShapeTest, MismatchNamesWhereAValueLeavesItsShape) {
  struct Case {
    std::string label;
    std::function<void(Value&)> change;
    std::optional<std::string> problem;
  } cases[] = {
      {"as built", [](Value&) {}, std::nullopt},
      {"optional key given", [](Value& v) { v["note"] = "x"; }, std::nullopt},
      {"integer where any number goes", [](Value& v) { v["currentTime"] = 2; }, std::nullopt},
      {"tag present", [](Value& v) { v["target"] = 7; }, std::nullopt},
      {"fraction where an integer is declared", [](Value& v) { v["atValue"] = 0.5; },
       "atValue: an integer was expected, not 0.5"},
      {"missing key", [](Value& v) { v.erase("currentTime"); }, "currentTime: missing"},
      {"undeclared key", [](Value& v) { v["extra"] = 1; }, "the key \"extra\" is not declared"},
      {"wrong literal", [](Value& v) { v["size"]["orientation"] = "square"; },
       "no alternative fits: size.orientation: \"landscape\" was expected, not \"square\" / "
       "size.orientation: \"portrait\" was expected, not \"square\""},
      {"bad list element",
       [](Value& v) {
         // The list already holds one element, so the bad one is at index 1. Its "1" is a string
         // and is not converted to an integer.
         v["tracks"].push_back(Value{{"index", "1"}});
       },
       "tracks[1].index: an integer was expected, not \"1\""},
      {"not a list", [](Value& v) { v["tracks"] = Value::object(); },
       "tracks: a list was expected, not {}"},
      {"boolean is no number", [](Value& v) { v["currentTime"] = true; },
       "currentTime: a number was expected, not true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, so one change cannot leak into the next.
    Value value = good();
    c.change(value);
    EXPECT_EQ(progress().mismatch(value), c.problem);
  }
  // A mismatch at the top level has no path in front of its message.
  EXPECT_EQ(progress().mismatch(Value::array()), "a map was expected, not []");
}

TEST(ValueShapeTest, PrintsTypeScriptWithEachNamedShapeDeclaredOnce) {
  const S entry = S::object({S::field("index", S::integer(), "From 0.")}).named("Entry");
  const S payload =
      S::object({S::field("audio", S::arrayOf(entry)), S::optionalField("text", S::arrayOf(entry)),
                 S::field("tag", S::oneOf({S::integer(), S::null()}))})
          .named("Payload", "What comes.");
  std::vector<S> named;
  // Entry is reached through both "audio" and "text" but collected once, and it comes before the
  // Payload that uses it.
  payload.collectNamed(named);
  ASSERT_EQ(named.size(), 2U);
  EXPECT_EQ(named[0].name(), "Entry");
  EXPECT_EQ(named[1].name(), "Payload");
  EXPECT_EQ(payload.typeScript(), "Payload");
  EXPECT_EQ(named[0].typeScriptDeclaration(),
            "interface Entry {\n  /** From 0. */\n  index: number;\n}\n");
  // The argument is put in front of every line, and the fields are indented two more spaces inside
  // it.
  EXPECT_EQ(payload.typeScriptDeclaration("  "),
            "  /** What comes. */\n"
            "  interface Payload {\n"
            "    audio: Entry[];\n"
            "    text?: Entry[];\n"
            "    tag: number | null;\n"
            "  }\n");
  // A union needs the Array<...> form: in "string | null[]" the brackets would apply to null
  // alone. A plain name such as Entry can use the short form.
  EXPECT_EQ(S::arrayOf(S::oneOf({S::string(), S::null()})).typeScript(), "Array<string | null>");
  // A named shape that is not an object becomes a type alias, and the quote inside the literal is
  // escaped.
  EXPECT_EQ(S::oneOf({S::literal("a"), S::literal("b\"")}).named("AB").typeScriptDeclaration(),
            "type AB = \"a\" | \"b\\\"\";\n");
  // An empty object type in TypeScript would accept nearly any value; this form allows no keys.
  EXPECT_EQ(S::object({}).typeScript(), "Record<string, never>");
}

}  // namespace
