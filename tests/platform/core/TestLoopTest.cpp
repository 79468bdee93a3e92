/*
 * Checks the deterministic loop that other tests run on: jobs posted through DispatchQueue are
 * held until the test runs the loop, and timers wait until the test advances the virtual clock. A
 * TestLoop has to exist before anything is posted, and it drops what is still pending when it is
 * destroyed. Background jobs share one FIFO with main jobs unless shuffleBackground gives them a
 * seeded order. Most tests record names in a vector as jobs run and compare the sequence.
 */
#include "platform/core/TestLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Dispatch.h"

using namespace std::chrono_literals;

TEST(TestLoop, RunsMainAndBackgroundJobsInOneFifo) {
  TestLoop loop;
  std::vector<std::string> order;
  DispatchQueue::main().async([&] { order.push_back("main 1"); });
  DispatchQueue::global().async([&] { order.push_back("background"); });
  DispatchQueue::main().async([&] {
    order.push_back("main 2");
    DispatchQueue::main().async([&] { order.push_back("posted by main 2"); });
  });
  EXPECT_TRUE(order.empty()) << "posting never runs a job inline";
  // The count includes the job that "main 2" posted during the run, so idle means that follow-up
  // jobs have run too.
  EXPECT_EQ(loop.runUntilIdle(), 4u);
  EXPECT_EQ(order,
            (std::vector<std::string>{"main 1", "background", "main 2", "posted by main 2"}));
}

TEST(TestLoop, AdvanceFiresTimersInTimeOrderAndFifoAmongEqualTimes) {
  TestLoop loop;
  std::vector<std::string> order;
  // The job copies the name but reads the clock when it runs, so each entry shows its firing time
  // and not its posting time.
  auto record = [&](std::string name) {
    return [&order, name, &loop] {
      order.push_back(name + "@" + std::to_string(loop.elapsed() / 1ms));
    };
  };
  DispatchQueue::main().asyncAfter(300ms, record("c"));
  DispatchQueue::main().asyncAfter(100ms, record("a"));
  DispatchQueue::main().asyncAfter(100ms, record("b"));
  DispatchQueue::main().asyncAfter(100ms, [&] {
    // A job posted by a timer runs at that timer's time, before later timers.
    DispatchQueue::main().async(record("a-child"));
    // This delay counts from the timer's own time: 100ms + 50ms gives a-later@150, ahead of the
    // background timer at 200ms.
    DispatchQueue::main().asyncAfter(50ms, record("a-later"));
  });
  DispatchQueue::global().asyncAfter(200ms, record("background"));

  loop.advance(99ms);
  EXPECT_TRUE(order.empty());
  // Reaches exactly 100ms, which is enough: a timer fires when the clock arrives at its time, not
  // only after it.
  loop.advance(1ms);
  EXPECT_EQ(order, (std::vector<std::string>{"a@100", "b@100", "a-child@100"}));
  loop.advance(1s);
  EXPECT_EQ(order, (std::vector<std::string>{"a@100", "b@100", "a-child@100", "a-later@150",
                                             "background@200", "c@300"}));
  // 99ms + 1ms + 1s. The clock goes on to the full target even though the last timer fired at
  // 300ms.
  EXPECT_EQ(loop.elapsed(), 1100ms);
  EXPECT_EQ(loop.pendingJobs(), 0u);
}

TEST(TestLoop, RunUntilIdleDoesNotMoveTheClock) {
  TestLoop loop;
  bool fired = false;
  DispatchQueue::main().asyncAfter(1ms, [&] { fired = true; });
  loop.runUntilIdle();
  EXPECT_FALSE(fired);
  // A timer that is not due stays queued and does not keep runUntilIdle from returning.
  EXPECT_EQ(loop.pendingJobs(), 1u);
  EXPECT_EQ(loop.elapsed(), 0ms);
}

TEST(TestLoop, WallClockStartsAtAFixedDateAndFollowsVirtualTime) {
  TestLoop loop;
  EXPECT_EQ(loop.wallNow(), TestLoop::startWallTime());
  loop.advance(2500ms);
  EXPECT_EQ(loop.wallNow() - TestLoop::startWallTime(), 2500ms);
}

TEST(TestLoop, DestroyingTheLoopDropsPendingJobs) {
  auto token = std::make_shared<int>(0);
  {
    TestLoop loop;
    DispatchQueue::main().asyncAfter(1s, [token] {});
    // One reference is held here and one by the queued job, so the count shows whether the job
    // still exists.
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(RunLoop::hasCurrent());
}

TEST(Duration, SecondsConvertWithRoundingAndClampNonsense) {
  struct Case {
    double seconds;
    Duration expected;
  };
  // The third case is 1.5 nanoseconds, which rounds up to 2 where truncation would give 1.
  // Negative and NaN seconds both become zero.
  const Case cases[] = {{0.25, 250ms},
                        {1.0, 1s},
                        {0.0000000015, Duration(2)},
                        {-1.0, Duration::zero()},
                        {std::nan(""), Duration::zero()}};
  for (const auto& c : cases) EXPECT_EQ(secondsToDuration(c.seconds), c.expected) << c.seconds;
  EXPECT_DOUBLE_EQ(durationToSeconds(1500ms), 1.5);
}

namespace {
// Posts ten background jobs and three main-queue jobs and answers the order they ran in.
std::vector<std::string> shuffledOrder(std::uint64_t seed) {
  TestLoop loop;
  loop.shuffleBackground(seed);
  std::vector<std::string> order;
  for (int i = 0; i < 10; ++i) {
    DispatchQueue::global().async([&order, i] { order.push_back("b" + std::to_string(i)); });
    // True for 0, 4 and 8, so the main jobs are m0, m4 and m8, thirteen jobs in all with the ten
    // background ones.
    if (i % 4 == 0) {
      DispatchQueue::main().async([&order, i] { order.push_back("m" + std::to_string(i)); });
    }
  }
  loop.runUntilIdle();
  return order;
}
}  // namespace

TEST(TestLoop, ShuffledBackgroundJobsRunInASeededOrderAmongMainJobs) {
  const auto first = shuffledOrder(7);
  EXPECT_EQ(first.size(), 13u);
  EXPECT_EQ(shuffledOrder(7), first) << "one seed, one order";

  bool backgroundReordered = false;
  bool interleaved = false;
  // A single seed could leave the background order unchanged by chance, so it is enough that one
  // of twenty shows each effect.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const auto order = shuffledOrder(seed);
    std::vector<std::string> background;
    std::vector<std::string> main;
    for (const auto& name : order) (name[0] == 'b' ? background : main).push_back(name);
    // The main queue keeps its order whatever the seed.
    EXPECT_EQ(main, (std::vector<std::string>{"m0", "m4", "m8"})) << "seed " << seed;
    // The number after the letter is the posting order, so the list is unsorted as soon as one
    // background job overtakes an earlier one.
    backgroundReordered =
        backgroundReordered ||
        !std::is_sorted(background.begin(), background.end(), [](const auto& a, const auto& b) {
          return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
        });
    // Background jobs at both ends mean that the main jobs ran between them. Plain FIFO also
    // starts and ends with background jobs, b0 and b9, so a run starting with b0 does not count.
    interleaved =
        interleaved || (order.front()[0] == 'b' && order.back()[0] == 'b' && order[0] != "b0");
  }
  EXPECT_TRUE(backgroundReordered);
  EXPECT_TRUE(interleaved);
}

TEST(TestLoop, ShuffledBackgroundJobsRunBeforeTheClockMovesAndOffTheMainThread) {
  TestLoop loop;
  loop.shuffleBackground(3);
  std::vector<std::string> order;
  DispatchQueue::main().asyncAfter(10ms, [&] { order.push_back("timer"); });
  DispatchQueue::global().asyncAfter(5ms, [&] {
    order.push_back(RunLoop::current().isMainThread() ? "background on main" : "background");
    // Posted from a background job with no delay, so it runs within the same advance, and there
    // isMainThread answers true again.
    DispatchQueue::main().async([&] {
      order.push_back(RunLoop::current().isMainThread() ? "back on main" : "back off main");
    });
  });
  // The earliest job wins whatever its queue: the background one at 5ms, not the main timer at
  // 10ms.
  EXPECT_EQ(loop.nextJobTime(), loop.now() + 5ms);
  loop.advance(5ms);
  EXPECT_EQ(order, (std::vector<std::string>{"background", "back on main"}));
  loop.advance(5ms);
  EXPECT_EQ(order.back(), "timer");
}

TEST(TestLoop, DestroyingAShuffledLoopDropsBackgroundJobs) {
  auto token = std::make_shared<int>(0);
  {
    TestLoop loop;
    loop.shuffleBackground(1);
    DispatchQueue::global().async([token] {});
    // A shuffled background job still counts as pending and is due at once, so callers that ask
    // for the next job time do not skip it.
    EXPECT_EQ(loop.pendingJobs(), 1u);
    EXPECT_EQ(loop.nextJobTime(), loop.now());
  }
  EXPECT_EQ(token.use_count(), 1);
}
