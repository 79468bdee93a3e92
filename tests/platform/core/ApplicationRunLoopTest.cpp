#include "platform/core/ApplicationRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Dispatch.h"

using namespace std::chrono_literals;

// The deadlines below only bound a failing run; no assertion depends on how long work takes.

TEST(ApplicationRunLoop, JobsPostedFromOtherThreadsRunOnTheMainThreadInOrder) {
  ApplicationRunLoop loop;
  std::vector<int> order;
  std::thread poster([] {
    for (int i = 0; i < 100; ++i)
      DispatchQueue::main().async([i] {
        EXPECT_TRUE(RunLoop::current().isMainThread());
        (void)i;
      });
  });
  // Joining first puts the hundred jobs ahead of the five below, so the condition is met only
  // after they have run.
  poster.join();
  for (int i = 0; i < 5; ++i) DispatchQueue::main().async([&order, i] { order.push_back(i); });
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 5; }, 30s));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ApplicationRunLoop, BackgroundWorkReturnsToTheMainQueue) {
  ApplicationRunLoop loop;
  bool ranOffMain = false;
  bool back = false;
  DispatchQueue::global().async([&] {
    ranOffMain = !RunLoop::current().isMainThread();
    // The flag is set before this hop, so the main thread can read it once the hop has arrived.
    DispatchQueue::main().async([&] { back = RunLoop::current().isMainThread(); });
  });
  EXPECT_TRUE(loop.runUntil([&] { return back; }, 30s));
  EXPECT_TRUE(ranOffMain);
}

TEST(ApplicationRunLoop, TimersFireInTimeOrderAndStopEndsRun) {
  ApplicationRunLoop loop;
  std::vector<int> order;
  // The later timer is added first, so posting order alone would give 2, 1.
  DispatchQueue::main().asyncAfter(20ms, [&] {
    order.push_back(2);
    loop.stop();
  });
  DispatchQueue::main().asyncAfter(10ms, [&] { order.push_back(1); });
  loop.run();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(loop.hasPendingJobs());
}

TEST(ApplicationRunLoop, StopFromAnotherThreadEndsRun) {
  ApplicationRunLoop loop;
  // The stop may come before run starts; run must return even then.
  std::thread stopper([&] { loop.stop(); });
  loop.run();
  stopper.join();
  SUCCEED();
}

// A thread's post may be the last thing the loop waits for: the loop can end and be destroyed
// as soon as the job is in. Nothing of the loop may be touched by the poster after that (the
// sanitizers see a use after free or a race with the destructor otherwise).
TEST(ApplicationRunLoop, TheLoopCanEndAndGoAsSoonAsAPostedJobIsIn) {
  for (int round = 0; round < 50; ++round) {
    auto loop = std::make_unique<ApplicationRunLoop>(1);
    std::atomic<bool> ran{false};
    std::thread poster([&ran] { DispatchQueue::main().async([&ran] { ran = true; }); });
    EXPECT_TRUE(loop->runUntil([&] { return ran.load(); }, 30s));
    loop.reset();
    poster.join();
  }
}
