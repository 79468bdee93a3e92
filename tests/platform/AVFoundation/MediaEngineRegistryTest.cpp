/*
 * Checks that the registry maps a name to a factory, runs the factory with the caller's options,
 * and returns null for a name it does not know.
 */
#include "platform/AVFoundation/MediaEngineRegistry.h"

#include <gtest/gtest.h>

#include "platform/engine/sim/SimulatedEngine.h"

namespace {

TEST(MediaEngineRegistryTest, MakesTheRegisteredEngineWithTheOptionsAndNothingForAnUnknownName) {
  std::optional<MediaEngineOptions> seen;
  auto made = std::make_shared<SimulatedEngine>();
  // The factory stores the options it was given, so an empty value further down proves that asking
  // for another name did not run it.
  MediaEngineRegistry::add("registry-test", [&](const MediaEngineOptions& options) {
    seen = options;
    return made;
  });
  EXPECT_TRUE(MediaEngineRegistry::contains("registry-test"));
  EXPECT_FALSE(MediaEngineRegistry::contains("registry-test-other"));
  EXPECT_EQ(MediaEngineRegistry::make("registry-test-other", {}), nullptr);
  EXPECT_FALSE(seen.has_value());

  EXPECT_EQ(MediaEngineRegistry::make("registry-test", {.window = true, .audio = false}), made);
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(seen->window);
  EXPECT_FALSE(seen->audio);
}

TEST(MediaEngineRegistryTest, ALaterRegistrationOfANameReplacesTheEarlierOne) {
  auto first = std::make_shared<SimulatedEngine>();
  auto second = std::make_shared<SimulatedEngine>();
  // Each factory holds its own engine by value, so the pointer that comes back tells which
  // registration was used.
  MediaEngineRegistry::add("registry-test-replaced", [first](const auto&) { return first; });
  MediaEngineRegistry::add("registry-test-replaced", [second](const auto&) { return second; });
  EXPECT_EQ(MediaEngineRegistry::make("registry-test-replaced", {}), second);
}

}  // namespace
