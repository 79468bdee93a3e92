/*
 * Feeds argument lists to the command line parser and checks both outcomes it can return. The
 * result is a variant: the filled options when the arguments are accepted, or a message as a
 * string when they are refused. The tests assert which alternative is held before reading it,
 * since std::get on the other one throws. Several of them also parse an empty list, to pin the
 * defaults.
 */
#include "host/KavriAppOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

TEST(KavriAppOptionsTest, UntimedPlaysTheRealEngineAsFastAsItDecodes) {
  auto parsed = KavriAppOptions::parse({"--engine", "real", "--untimed"});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_TRUE(std::get<KavriAppOptions>(parsed).untimed);
  parsed = KavriAppOptions::parse({});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_FALSE(std::get<KavriAppOptions>(parsed).untimed);
}

TEST(KavriAppOptionsTest, RealEngineOptionsAreRefusedWithTheSimulatedEngine) {
  for (const char* option : {"--window", "--audio", "--untimed"}) {
    auto parsed = KavriAppOptions::parse({"--engine", "sim", "--catalog", "c.json", option});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << option;
    // Looking for this phrase, and not just for a refusal, ties the error to the chosen engine: a
    // complaint about the catalog would fail the test.
    EXPECT_NE(std::get<std::string>(parsed).find("need --engine real"), std::string::npos);
  }
}

TEST(KavriAppOptionsTest, PropsGiveTheInitialPropertiesAsAJsonMap) {
  auto parsed = KavriAppOptions::parse({"--props", R"({"title":"Intro","startAt":5})"});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_EQ(std::get<KavriAppOptions>(parsed).initialProps,
            Value::parse(R"({"title":"Intro","startAt":5})"));
  // Without the option the properties are an empty JSON map, not null.
  parsed = KavriAppOptions::parse({});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_EQ(std::get<KavriAppOptions>(parsed).initialProps, Value::object());
}

TEST(KavriAppOptionsTest, PropsThatAreNotAJsonMapAreRefused) {
  // In order: no value at all, an empty one, valid JSON that is an array or a number, a map cut
  // off after its colon, and null, which does not pass for "no properties".
  const std::vector<std::vector<std::string>> cases = {{"--props"},
                                                       {"--props", ""},
                                                       {"--props", "[1, 2]"},
                                                       {"--props", "5"},
                                                       {"--props", "{\"title\":"},
                                                       {"--props", "null"}};
  for (const auto& arguments : cases) {
    auto parsed = KavriAppOptions::parse(arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << arguments.back();
    EXPECT_NE(std::get<std::string>(parsed).find("--props"), std::string::npos);
  }
}

TEST(KavriAppOptionsTest, ModuleNamesTheApplicationAndWatchRunsTheBundleAgain) {
  auto parsed = KavriAppOptions::parse({"--module", "MyTvApp", "--watch"});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_EQ(std::get<KavriAppOptions>(parsed).moduleName, "MyTvApp");
  EXPECT_TRUE(std::get<KavriAppOptions>(parsed).watch);
  parsed = KavriAppOptions::parse({});
  ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
  EXPECT_EQ(std::get<KavriAppOptions>(parsed).moduleName, std::nullopt);
  EXPECT_FALSE(std::get<KavriAppOptions>(parsed).watch);
  // An empty name is refused with the same message as a missing one, so an accepted moduleName is
  // either unset or not empty.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--module"}, {"--module", ""}}) {
    parsed = KavriAppOptions::parse(arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), "--module needs a value");
  }
}

TEST(KavriAppOptionsTest, HelpAsksForTheOptionsWhateverElseIsGiven) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--engine", "sim", "--help"}}) {
    // Asking for help is an accepted result with a flag set, not a message, so it cannot be
    // mistaken for a refusal.
    auto parsed = KavriAppOptions::parse(arguments);
    ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed));
    EXPECT_TRUE(std::get<KavriAppOptions>(parsed).help);
  }
  const std::string usage = KavriAppOptions::usage();
  for (const char* option : {"--bundle", "--engine", "--catalog", "--window", "--audio",
                             "--untimed", "--home", "--props", "--module", "--watch", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(KavriAppOptionsTest, TheWindowTakesAnOptionalSizeAndFullscreenImpliesIt) {
  struct Case {
    std::vector<std::string> arguments;
    bool window;
    int width;
    int height;
    bool fullscreen;
  };
  // What follows --window decides whether a size was given: in {"--window", "--audio"} the second
  // word is read as the next option and the size stays 1280x720. That default stands even when no
  // window is asked for.
  const Case cases[] = {
      {{}, false, 1280, 720, false},
      {{"--window"}, true, 1280, 720, false},
      {{"--window", "800x450"}, true, 800, 450, false},
      {{"--window", "--audio"}, true, 1280, 720, false},
      {{"--fullscreen"}, true, 1280, 720, true},
      {{"--window", "640x360", "--fullscreen"}, true, 640, 360, true},
  };
  for (const auto& c : cases) {
    auto parsed = KavriAppOptions::parse(c.arguments);
    // The message is streamed only when the assertion fails; evaluated on success, std::get would
    // throw.
    ASSERT_TRUE(std::holds_alternative<KavriAppOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& options = std::get<KavriAppOptions>(parsed);
    EXPECT_EQ(options.window, c.window);
    EXPECT_EQ(options.windowWidth, c.width);
    EXPECT_EQ(options.windowHeight, c.height);
    EXPECT_EQ(options.fullscreen, c.fullscreen);
  }
  // Both parts must be positive, within a limit and with nothing left over: 0 is too small, 99999
  // too large, and 800x450x2 has a tail. "-800x450" begins with a dash but is still judged as a
  // size, unlike "--audio" above.
  for (const char* size : {"800", "0x450", "800x", "x450", "800x450x2", "-800x450", "99999x450",
                           "wide"}) {
    auto parsed = KavriAppOptions::parse({"--window", size});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << size;
    EXPECT_EQ(std::get<std::string>(parsed), std::string("--window takes a size WxH (such as "
                                                         "1280x720), not \"") +
                                                 size + "\"");
  }
}

}  // namespace
