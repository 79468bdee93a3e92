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
    EXPECT_NE(std::get<std::string>(parsed).find("need --engine real"), std::string::npos);
  }
}

}  // namespace
