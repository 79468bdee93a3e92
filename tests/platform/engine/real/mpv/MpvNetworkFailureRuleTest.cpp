#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

NSErrorPtr layerError(const std::string& text) {
  return NSError::make("NSURLErrorDomain", -1100, text, text);
}

// Only the source's own URL, before the item is ready and with nothing of it received,
// fails the load at once; every other failure is held for the end.
TEST(MpvNetworkFailureRuleTest, OnlyASourceThatGaveNothingFailsAtOnce) {
  struct Case {
    const char* name;
    bool loaded;
    bool ofSource;
    bool nothingReceived;
    bool now;
  };
  const std::vector<Case> cases = {
      {"the source refused", false, true, true, true},
      {"the source cut short", false, true, false, false},
      {"a segment while loading", false, false, true, false},
      {"the source after readiness", true, true, true, false},
      {"a segment while playing", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvNetworkFailureRule rule;
    auto error = layerError(c.name);
    const auto now = rule.failed(error, c.loaded, c.ofSource, c.nothingReceived);
    EXPECT_EQ(now, c.now ? error : nullptr);
    EXPECT_EQ(rule.holding(), !c.now);
  }
}

// The first failure held is the one due at the end, once.
TEST(MpvNetworkFailureRuleTest, TheFirstHeldFailureIsDueAtTheEnd) {
  MpvNetworkFailureRule rule;
  EXPECT_EQ(rule.takeHeld(), nullptr);
  auto first = layerError("segment");
  EXPECT_EQ(rule.failed(first, true, false, false), nullptr);
  EXPECT_EQ(rule.failed(layerError("key"), true, false, false), nullptr);
  EXPECT_EQ(rule.takeHeld(), first);
  EXPECT_EQ(rule.takeHeld(), nullptr);
  EXPECT_FALSE(rule.holding());
}

}  // namespace
