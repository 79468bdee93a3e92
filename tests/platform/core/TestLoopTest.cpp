#include "platform/core/TestLoop.h"

#include <gtest/gtest.h>

#include <cmath>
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
  EXPECT_EQ(loop.runUntilIdle(), 4u);
  EXPECT_EQ(order,
            (std::vector<std::string>{"main 1", "background", "main 2", "posted by main 2"}));
}

TEST(TestLoop, AdvanceFiresTimersInTimeOrderAndFifoAmongEqualTimes) {
  TestLoop loop;
  std::vector<std::string> order;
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
    DispatchQueue::main().asyncAfter(50ms, record("a-later"));
  });
  DispatchQueue::global().asyncAfter(200ms, record("background"));

  loop.advance(99ms);
  EXPECT_TRUE(order.empty());
  loop.advance(1ms);
  EXPECT_EQ(order, (std::vector<std::string>{"a@100", "b@100", "a-child@100"}));
  loop.advance(1s);
  EXPECT_EQ(order, (std::vector<std::string>{"a@100", "b@100", "a-child@100", "a-later@150",
                                             "background@200", "c@300"}));
  EXPECT_EQ(loop.elapsed(), 1100ms);
  EXPECT_EQ(loop.pendingJobs(), 0u);
}

TEST(TestLoop, RunUntilIdleDoesNotMoveTheClock) {
  TestLoop loop;
  bool fired = false;
  DispatchQueue::main().asyncAfter(1ms, [&] { fired = true; });
  loop.runUntilIdle();
  EXPECT_FALSE(fired);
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
  const Case cases[] = {{0.25, 250ms},
                        {1.0, 1s},
                        {0.0000000015, Duration(2)},
                        {-1.0, Duration::zero()},
                        {std::nan(""), Duration::zero()}};
  for (const auto& c : cases) EXPECT_EQ(secondsToDuration(c.seconds), c.expected) << c.seconds;
  EXPECT_DOUBLE_EQ(durationToSeconds(1500ms), 1.5);
}
