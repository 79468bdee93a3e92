/*
 * Pins down the contract between script values and native code: how a dynamic value becomes a
 * typed property, how a promise settles, how a view manager's registration yields its names, and
 * where component log lines go. The conversion and naming tests run tables of literal cases
 * through the call under test. The promise and log tests collect what the callbacks receive and
 * compare the whole list, so an extra call fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/ScriptRuntime.h"

TEST(ScriptRuntimeContract, ValuesConvertToTheirDeclaredTypesOrAreRefused) {
  using T = PropType;
  using S = std::optional<std::string>;
  struct Case {
    T type;
    Value value;
    // Two kinds of nothing are kept apart. An empty outer optional means the value was refused, as
    // for a number given to Boolean. A ConvertedValue holding an empty string or map means it was
    // accepted as absent, as for 5 given to String.
    std::optional<ConvertedValue> expected;  // nothing: refused
  };
  const Case cases[] = {
      {T::Boolean, true, ConvertedValue(true)},
      {T::Boolean, 1, std::nullopt},
      {T::Boolean, nullptr, std::nullopt},
      {T::Float, 0.1, ConvertedValue(0.1f)},
      {T::Float, 3, ConvertedValue(3.0f)},
      {T::Float, "3", std::nullopt},
      {T::Float, false, std::nullopt},
      {T::Number, 12.5, ConvertedValue(12.5)},
      {T::Number, nullptr, std::nullopt},
      {T::String, "cover", ConvertedValue(S("cover"))},
      {T::String, "", ConvertedValue(S(""))},
      {T::String, 5, ConvertedValue(S())},
      {T::String, nullptr, ConvertedValue(S())},
      {T::Map, Value{{"uri", "a"}}, ConvertedValue(OptionalValue(Value{{"uri", "a"}}))},
      {T::Map, Value::array({1}), ConvertedValue(OptionalValue())},
      {T::Array, Value::array({1}), ConvertedValue(OptionalValue(Value::array({1})))},
      {T::Array, Value{{"a", 1}}, ConvertedValue(OptionalValue())},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convertValue(c.type, c.value), c.expected)
        << propTypeName(c.type) << " " << c.value.dump();
  }
}

TEST(ScriptRuntimeContract, APromiseSettlesOnlyOnce) {
  std::vector<std::string> outcomes;
  auto [resolve, reject] =
      makePromiseCallbacks([&](const Value& v) { outcomes.push_back("resolved " + v.dump()); },
                           [&](const std::string& code, const std::string&, NSErrorPtr) {
                             outcomes.push_back("rejected " + code);
                           });
  // Rejecting first lets both later calls, one of each kind, prove that they are ignored.
  reject("FIRST", "first", nullptr);
  resolve(1);
  reject("SECOND", "second", nullptr);
  EXPECT_EQ(outcomes, std::vector<std::string>{"rejected FIRST"});
}

TEST(ScriptRuntimeContract, ElementAndCommandModuleNamesComeFromTheClassName) {
  struct Case {
    ViewManagerRegistration registration;
    std::string element;
    std::string commands;
  };
  // The element name drops a trailing "Manager" and the command name drops a leading "RCT", so
  // RCTVideoManager gives RCTVideo and VideoManager. A non-empty second string takes the place of
  // the class name. "Manager" alone stays whole instead of shrinking to an empty element name.
  const Case cases[] = {
      {{"RCTVideoManager", "", nullptr}, "RCTVideo", "VideoManager"},
      {{"RCTVideoManager", "RCTPlayerManager", nullptr}, "RCTPlayer", "PlayerManager"},
      {{"Manager", "", nullptr}, "Manager", "Manager"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.registration.elementName(), c.element);
    EXPECT_EQ(c.registration.commandModuleName(), c.commands);
  }
}

TEST(ScriptRuntimeContract, TheComponentLogReachesTheInstalledFunctionOnly) {
  std::vector<std::string> lines;
  setLogFunction(
      [&](LogLevel, const char*, unsigned, const char* format, const std::string& argument) {
        lines.push_back(std::string(format) + "|" + argument);
      });
  // The percent sign in the argument shows that the argument travels beside the format and is not
  // itself read as one.
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@", "100% done");
  // The installed lambda refers to the local list, so it has to be taken out before this test
  // returns.
  setLogFunction(nullptr);
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@", "dropped");
  EXPECT_EQ(lines, std::vector<std::string>{"%@|100% done"});
}
