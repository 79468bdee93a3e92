#include "platform/core/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/ApplicationRunLoop.h"
#include "platform/core/Dispatch.h"
#include "platform/core/TestLoop.h"

using namespace std::chrono_literals;

namespace {

// A loop whose background queue runs its jobs in the reverse of the order they were
// posted (as a pool of threads may), one at a time; the main queue is not used.
class ReversingLoop final : public RunLoop {
 public:
  ReversingLoop() { install(this); }
  ~ReversingLoop() override { uninstall(this); }

  void post(Job) override { ADD_FAILURE() << "the serial queue posted to the main queue"; }
  void postAfter(Duration, Job) override { ADD_FAILURE() << "the serial queue set a timer"; }
  void postBackground(Job job) override { background.push_back(std::move(job)); }
  TimePoint now() const override { return {}; }
  WallTime wallNow() const override { return {}; }
  bool isMainThread() const override { return true; }

  void runBackground() {
    while (!background.empty()) {
      Job job = std::move(background.back());
      background.pop_back();
      job();
    }
  }

  std::vector<Job> background;
};

TEST(SerialQueue, RunsItsJobsInTheOrderAddedWhenTheBackgroundRunsInReverse) {
  ReversingLoop loop;
  std::vector<int> ran;
  {
    SerialQueue queue("test.serial");
    for (int i = 0; i < 5; ++i) queue.async([&ran, i] { ran.push_back(i); });
    loop.runBackground();
    // Jobs added while one runs, or after the queue has drained, keep their order too.
    queue.async([&] {
      ran.push_back(5);
      queue.async([&ran] { ran.push_back(7); });
    });
    queue.async([&ran] { ran.push_back(6); });
    loop.runBackground();
    queue.async([&ran] { ran.push_back(8); });
  }
  loop.runBackground();  // added before the queue was destroyed: still runs
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace

// Whatever order the loop gives its background jobs, one queue's jobs keep theirs, even
// when jobs post more jobs to the queue and other background work runs between them.
TEST(SerialQueue, JobsRunInPostingOrderAmongShuffledBackgroundJobs) {
  for (std::uint64_t seed = 1; seed <= 25; ++seed) {
    TestLoop loop;
    loop.shuffleBackground(seed);
    SerialQueue queue("test.serial");
    std::vector<int> order;
    int others = 0;
    for (int i = 0; i < 20; ++i) {
      queue.async([&order, &queue, i] {
        EXPECT_FALSE(RunLoop::current().isMainThread());
        order.push_back(i);
        if (i == 5) queue.async([&order] { order.push_back(100); });
      });
      DispatchQueue::global().async([&others] { ++others; });
    }
    loop.runUntilIdle();
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(i);
    expected.push_back(100);
    EXPECT_EQ(order, expected) << "seed " << seed;
    EXPECT_EQ(others, 20);
    EXPECT_EQ(loop.pendingJobs(), 0u);
  }
}

// The background queue with the same posts loses the order for some seed: the check above
// is one that a plain background queue fails.
TEST(SerialQueue, ThePlainBackgroundQueueLosesTheOrderThatTheSerialQueueKeeps) {
  bool reordered = false;
  for (std::uint64_t seed = 1; seed <= 25 && !reordered; ++seed) {
    TestLoop loop;
    loop.shuffleBackground(seed);
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) DispatchQueue::global().async([&order, i] { order.push_back(i); });
    loop.runUntilIdle();
    reordered = !std::is_sorted(order.begin(), order.end());
  }
  EXPECT_TRUE(reordered);
}

TEST(SerialQueue, JobsLeftWhenTheLoopGoesAreDroppedAndTheQueueStartsAfresh) {
  SerialQueue queue("test.serial");
  auto token = std::make_shared<int>(0);
  {
    TestLoop loop;
    queue.async([token] {});
    queue.async([token] {});
    EXPECT_EQ(token.use_count(), 3);
  }
  EXPECT_EQ(token.use_count(), 1);
  TestLoop loop;
  bool ran = false;
  queue.async([&ran] { ran = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(ran);
}

// On the application's workers: jobs posted from two threads at once never overlap, and
// each thread's jobs keep their order. The deadline only bounds a failing run.
TEST(SerialQueue, OnWorkerThreadsJobsNeverOverlapAndKeepTheirOrder) {
  ApplicationRunLoop loop(4);
  SerialQueue queue("test.serial");
  std::atomic<int> running{0};
  bool overlapped = false;
  std::vector<int> seen;  // written by queue jobs only: the queue is the only guard
  std::atomic<int> done{0};
  auto post = [&](int base) {
    for (int i = 0; i < 500; ++i) {
      queue.async([&, value = base + i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        seen.push_back(value);
        running.fetch_sub(1);
        if (++done == 1000) DispatchQueue::main().async([] {});
      });
    }
  };
  std::thread first(post, 0);
  std::thread second(post, 10000);
  first.join();
  second.join();
  EXPECT_TRUE(loop.runUntil([&] { return done.load() == 1000; }, 60s));
  EXPECT_FALSE(overlapped);
  std::vector<int> fromFirst;
  std::vector<int> fromSecond;
  for (int value : seen) (value < 10000 ? fromFirst : fromSecond).push_back(value);
  EXPECT_TRUE(std::is_sorted(fromFirst.begin(), fromFirst.end()));
  EXPECT_TRUE(std::is_sorted(fromSecond.begin(), fromSecond.end()));
  EXPECT_EQ(fromFirst.size(), 500u);
  EXPECT_EQ(fromSecond.size(), 500u);
}
