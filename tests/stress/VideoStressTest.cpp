#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "tests/support/VideoRandomWalk.h"

namespace {

// The walk is reproducible from its seed and length. The test command runs a short walk
// with a fixed seed; scripts/stress runs long ones with any seed through these variables.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

TEST(VideoStressTest, RandomWalkKeepsEveryInvariant) {
  const std::uint64_t seed = environmentNumber("KAVRI_STRESS_SEED", 20261215);
  const std::uint64_t steps = environmentNumber("KAVRI_STRESS_STEPS", 3000);
  std::cout << "stress: seed " << seed << ", " << steps
            << " steps (KAVRI_STRESS_SEED / KAVRI_STRESS_STEPS to replay)" << std::endl;
  std::mt19937_64 generator(seed);
  VideoRandomWalk walk([&generator](std::uint32_t bound) {
    return static_cast<std::uint32_t>(generator() % bound);
  });
  walk.setTrace(environmentNumber("KAVRI_STRESS_TRACE", 0) != 0);
  const auto problem = walk.run(steps);
  EXPECT_FALSE(problem.has_value()) << "seed " << seed << ": " << problem.value_or("");
}

}  // namespace
