#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/VideoRandomWalk.h"

namespace {

// The walk is reproducible from its seed and length. The test command runs short walks with
// fixed seeds; scripts/stress runs long ones with any seed through these variables.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

std::optional<std::string> walk(std::uint64_t seed, std::uint64_t steps,
                                std::optional<std::uint64_t> backgroundSeed) {
  std::mt19937_64 generator(seed);
  VideoRandomWalk walk(
      [&generator](std::uint32_t bound) { return static_cast<std::uint32_t>(generator() % bound); },
      backgroundSeed);
  walk.setTrace(environmentNumber("KAVRI_STRESS_TRACE", 0) != 0);
  return walk.run(steps);
}

TEST(VideoStressTest, RandomWalkKeepsEveryInvariant) {
  const std::uint64_t seed = environmentNumber("KAVRI_STRESS_SEED", 20261215);
  const std::uint64_t steps = environmentNumber("KAVRI_STRESS_STEPS", 3000);
  std::cout << "stress: seed " << seed << ", " << steps
            << " steps (KAVRI_STRESS_SEED / KAVRI_STRESS_STEPS to replay)" << std::endl;
  const auto problem = walk(seed, steps, std::nullopt);
  EXPECT_FALSE(problem.has_value()) << "seed " << seed << ": " << problem.value_or("");
}

// The same walk with the background queue's jobs shuffled among themselves and against the
// main queue, as the application's worker threads may run them: nothing may rely on their
// order. The walk's seed also seeds the shuffle. Without KAVRI_STRESS_SEED, a few short walks
// with fixed seeds; with it, that one walk for KAVRI_STRESS_STEPS steps.
TEST(VideoStressTest, RandomWalkWithShuffledBackgroundJobsKeepsEveryInvariant) {
  std::vector<std::uint64_t> seeds{1, 2, 3, 4};
  const std::uint64_t steps = environmentNumber("KAVRI_STRESS_STEPS", 750);
  if (const char* given = std::getenv("KAVRI_STRESS_SEED"); given != nullptr && *given != '\0') {
    seeds = {environmentNumber("KAVRI_STRESS_SEED", 0)};
  }
  for (const auto seed : seeds) {
    std::cout << "stress, background shuffled: seed " << seed << ", " << steps << " steps"
              << std::endl;
    const auto problem = walk(seed, steps, seed);
    EXPECT_FALSE(problem.has_value()) << "seed " << seed << ": " << problem.value_or("");
  }
}

}  // namespace
