#include <gtest/gtest.h>

#include <vector>

#include "host/ScriptRuntime.h"

TEST(ScriptRuntimeContract, ValuesConvertToTheirDeclaredTypesOrAreRefused) {
  using T = RCTPropType;
  using S = std::optional<std::string>;
  struct Case {
    T type;
    Value value;
    std::optional<RCTConvertedValue> expected;  // nothing: refused
  };
  const Case cases[] = {
      {T::Boolean, true, RCTConvertedValue(true)},
      {T::Boolean, 1, std::nullopt},
      {T::Boolean, nullptr, std::nullopt},
      {T::Float, 0.1, RCTConvertedValue(0.1f)},
      {T::Float, 3, RCTConvertedValue(3.0f)},
      {T::Float, "3", std::nullopt},
      {T::Float, false, std::nullopt},
      {T::Number, 12.5, RCTConvertedValue(12.5)},
      {T::Number, nullptr, std::nullopt},
      {T::String, "cover", RCTConvertedValue(S("cover"))},
      {T::String, "", RCTConvertedValue(S(""))},
      {T::String, 5, RCTConvertedValue(S())},
      {T::String, nullptr, RCTConvertedValue(S())},
      {T::Map, Value{{"uri", "a"}}, RCTConvertedValue(OptionalValue(Value{{"uri", "a"}}))},
      {T::Map, Value::array({1}), RCTConvertedValue(OptionalValue())},
      {T::Array, Value::array({1}), RCTConvertedValue(OptionalValue(Value::array({1})))},
      {T::Array, Value{{"a", 1}}, RCTConvertedValue(OptionalValue())},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RCTConvertValue(c.type, c.value), c.expected)
        << RCTPropTypeName(c.type) << " " << c.value.dump();
  }
}

TEST(ScriptRuntimeContract, APromiseSettlesOnlyOnce) {
  std::vector<std::string> outcomes;
  auto [resolve, reject] =
      RCTMakePromiseBlocks([&](const Value& v) { outcomes.push_back("resolved " + v.dump()); },
                           [&](const std::string& code, const std::string&, NSErrorPtr) {
                             outcomes.push_back("rejected " + code);
                           });
  reject("FIRST", "first", nullptr);
  resolve(1);
  reject("SECOND", "second", nullptr);
  EXPECT_EQ(outcomes, std::vector<std::string>{"rejected FIRST"});
}

TEST(ScriptRuntimeContract, ElementAndCommandModuleNamesComeFromTheClassName) {
  struct Case {
    RCTViewManagerRegistration registration;
    std::string element;
    std::string commands;
  };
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
  RCTSetLogFunction(
      [&](RCTLogLevel, const char*, unsigned, const char* format, const std::string& argument) {
        lines.push_back(std::string(format) + "|" + argument);
      });
  RCTRuntimeLog(RCTLogLevel::Info, __FILE__, __LINE__, "%@", "100% done");
  RCTSetLogFunction(nullptr);
  RCTRuntimeLog(RCTLogLevel::Info, __FILE__, __LINE__, "%@", "dropped");
  EXPECT_EQ(lines, std::vector<std::string>{"%@|100% done"});
}
