#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"

#include <gtest/gtest.h>

namespace {

NSErrorPtr layerError(const std::string& text) {
  return NSError::make("NSURLErrorDomain", -1100, text, text);
}

// The source's own URL fails the load at once; any other request fails the item only once
// its playback has begun (the item ready, asked to play, and the position moved).
TEST(MpvNetworkFailureRuleTest, AFailureWaitsForThePlaybackToBegin) {
  {
    MpvNetworkFailureRule rule;
    auto error = layerError("source");
    const auto action = rule.failed(error, false, true);
    EXPECT_EQ(action.fail, error);
    EXPECT_FALSE(action.watch);
    EXPECT_FALSE(rule.holding());
  }
  {
    // A segment failed while loading: held, watched from readiness on.
    MpvNetworkFailureRule rule;
    auto first = layerError("segment");
    auto action = rule.failed(first, false, false);
    EXPECT_EQ(action.fail, nullptr);
    EXPECT_FALSE(action.watch);
    EXPECT_TRUE(rule.holding());
    // A later failure does not replace the first.
    EXPECT_EQ(rule.failed(layerError("key"), false, false).fail, nullptr);
    EXPECT_TRUE(rule.ready().watch);
    EXPECT_FALSE(rule.ready().watch);                               // watched once
    EXPECT_EQ(rule.positionChanged(0, true, true).fail, nullptr);   // not moved
    EXPECT_EQ(rule.positionChanged(2, true, false).fail, nullptr);  // paused
    EXPECT_EQ(rule.positionChanged(2, false, true).fail, nullptr);  // not ready
    const auto moved = rule.positionChanged(0.5, true, true);
    EXPECT_TRUE(moved.begun);
    EXPECT_EQ(moved.fail, first);
    EXPECT_FALSE(rule.holding());
    // Once playback has begun, a failure is due at once, the source's own URL's too.
    auto late = layerError("late");
    EXPECT_EQ(rule.failed(late, true, false).fail, late);
  }
  {
    // Failed while ready: watched at once.
    MpvNetworkFailureRule rule;
    EXPECT_TRUE(rule.failed(layerError("segment"), true, true).watch);
    EXPECT_FALSE(rule.failed(layerError("again"), true, false).watch);
  }
}

// mpv reaching the end with a failure held: the failure is due instead of the end.
TEST(MpvNetworkFailureRuleTest, AHeldFailureIsDueAtTheEnd) {
  MpvNetworkFailureRule rule;
  EXPECT_EQ(rule.takeHeld(), nullptr);
  auto error = layerError("segment");
  rule.failed(error, true, false);
  EXPECT_EQ(rule.takeHeld(), error);
  EXPECT_EQ(rule.takeHeld(), nullptr);
  EXPECT_FALSE(rule.holding());
}

}  // namespace
