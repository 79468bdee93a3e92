/*
 * Drives coroutine tasks on a TestLoop, whose clock moves only when a test advances it, so each
 * suspension and resumption can be pinned to a point in the log. The coroutines append their steps
 * to a Log owned by the test, and the test compares the whole log. A PendingLoad carries a
 * completion out of a suspended coroutine, so the loop must run once before the test can call or
 * drop it. Guard makes the end of an unfinished frame visible in the same log.
 */
#include "platform/core/Task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/TestLoop.h"

using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// Even a zero delay suspends, so the second entry comes from a later job and not from the first
// step.
Task<void> recordSteps(Log* log, std::string name) {
  log->push_back(name + " start");
  co_await awaitDelay(0ms);
  log->push_back(name + " resumed");
}

// A completion the test holds and calls when it chooses, like a platform load.
struct PendingLoad {
  std::function<void(int)> complete;
};

Task<int> awaitLoad(Log* log, PendingLoad* load, std::string name) {
  log->push_back(name + " waits");
  int value = co_await awaitCompletion<int>(
      [load](std::function<void(int)> done) { load->complete = std::move(done); });
  log->push_back(name + " got " + std::to_string(value));
  co_return value * 2;
}

// A load of 5 comes back from the inner task as 10 and leaves here as 11.
Task<int> awaitTask(Log* log, PendingLoad* load) {
  int doubled = co_await awaitLoad(log, load, "inner");
  log->push_back("outer got " + std::to_string(doubled));
  co_return doubled + 1;
}

// Lives in a coroutine frame, so its destructor logs when the frame goes, even if the code after
// the await never ran. The log must outlive the frame.
struct Guard {
  Log* log;
  ~Guard() { log->push_back("frame destroyed"); }
};

Task<void> waitsOnATimer(Log* log) {
  Guard guard{log};
  co_await awaitDelay(1s);
  log->push_back("must not run");
}

Task<void> neverResumed(Log* log, PendingLoad* load) {
  Guard guard{log};
  co_await awaitCompletion<int>(
      [load](std::function<void(int)> done) { load->complete = std::move(done); });
  log->push_back("must not run");
}

struct View {
  std::string name = "view";
};

// The frame holds only a weak pointer while suspended. Locking before the await would keep the
// view alive through the delay, and the gone branch could not be reached.
Task<void> touchViewLater(std::weak_ptr<View> weakView, Log* log) {
  co_await awaitDelay(10ms);
  auto view = weakView.lock();
  if (!view) {
    log->push_back("view gone, task ends");
    co_return;
  }
  log->push_back("touched " + view->name);
}

Task<int> throwsAfterSuspending() {
  co_await awaitDelay(0ms);
  throw std::runtime_error("load failed");
}

}  // namespace

TEST(Task, StartingPostsTheFirstStepAfterTheCallersSynchronousWork) {
  TestLoop loop;
  Log log;
  DispatchQueue::main().async([&] { log.push_back("job posted before"); });
  // The first step is queued here, behind "job posted before" and ahead of "job posted after". Its
  // zero delay then queues the rest behind both, which is why "A resumed" comes last.
  auto task = recordSteps(&log, "A");
  log.push_back("caller continues");
  DispatchQueue::main().async([&] { log.push_back("job posted after"); });
  EXPECT_FALSE(task.isDone());
  loop.runUntilIdle();
  EXPECT_EQ(log, (Log{"caller continues", "job posted before", "A start", "job posted after",
                      "A resumed"}));
  EXPECT_TRUE(task.isDone());
}

TEST(Task, TasksResumeInTheOrderTheirCompletionsArrive) {
  TestLoop loop;
  Log log;
  PendingLoad first, second;
  auto a = awaitLoad(&log, &first, "A");
  auto b = awaitLoad(&log, &second, "B");
  loop.runUntilIdle();
  // Completed in the reverse of the starting order, to show that arrival decides who resumes
  // first.
  second.complete(2);
  first.complete(1);
  EXPECT_EQ(log, (Log{"A waits", "B waits"})) << "a completion never resumes inline";
  loop.runUntilIdle();
  EXPECT_EQ(log, (Log{"A waits", "B waits", "B got 2", "A got 1"}));
  EXPECT_EQ(a.result(), 2);
  EXPECT_EQ(b.result(), 4);
}

TEST(Task, AwaitingATaskGivesItsResultAndLaterCompletionsAreIgnored) {
  TestLoop loop;
  Log log;
  PendingLoad load;
  auto outer = awaitTask(&log, &load);
  loop.runUntilIdle();
  auto complete = load.complete;
  complete(5);
  complete(6);  // a second call of the same completion is ignored
  loop.runUntilIdle();
  // Taking the 6 as well would have added lines or given 13 instead of 11.
  EXPECT_EQ(log, (Log{"inner waits", "inner got 5", "outer got 10"}));
  EXPECT_EQ(outer.result(), 11);
}

TEST(Task, ACompletionDroppedUncalledEndsTheTaskAndItsAwaiters) {
  TestLoop loop;
  Log log;
  PendingLoad load;
  auto task = neverResumed(&log, &load);
  loop.runUntilIdle();
  EXPECT_EQ(log, Log{});
  // Clearing the function releases the completion uncalled. The frame is destroyed during this
  // assignment, as the log is checked without running the loop again.
  load.complete = nullptr;
  EXPECT_EQ(log, Log{"frame destroyed"});
  EXPECT_TRUE(task.isAbandoned());
  EXPECT_FALSE(task.isDone());

  Log chained;
  PendingLoad inner;
  auto outer = awaitTask(&chained, &inner);
  loop.runUntilIdle();
  inner.complete = nullptr;
  loop.runUntilIdle();
  EXPECT_EQ(chained, Log{"inner waits"});
  EXPECT_TRUE(outer.isAbandoned());
}

TEST(Task, DestroyingTheLoopEndsTasksWaitingOnIt) {
  Log log;
  {
    TestLoop loop;
    // The returned Task is discarded, yet the log stays empty until the loop goes: the waiting
    // coroutine does not depend on its handle. The log is declared outside the block because Guard
    // writes to it while the loop is being destroyed.
    waitsOnATimer(&log);
    loop.runUntilIdle();
    EXPECT_EQ(log, Log{});
  }
  EXPECT_EQ(log, Log{"frame destroyed"});
}

TEST(Task, ATaskHoldingADestroyedViewWeaklyEndsQuietly) {
  TestLoop loop;
  Log log;
  auto kept = std::make_shared<View>();
  auto dropped = std::make_shared<View>();
  dropped->name = "dropped";
  touchViewLater(kept, &log);
  touchViewLater(dropped, &log);
  // Neither coroutine has run yet; both reach their lock at 10ms, in the order they were started.
  dropped.reset();
  loop.advance(10ms);
  EXPECT_EQ(log, (Log{"touched view", "view gone, task ends"}));
}

TEST(Task, AnExceptionReachesWhoeverReadsTheResult) {
  TestLoop loop;
  auto task = throwsAfterSuspending();
  loop.runUntilIdle();
  // A task that ended by throwing still counts as done; the exception waits until the result is
  // read.
  ASSERT_TRUE(task.isDone());
  EXPECT_THROW(task.result(), std::runtime_error);
}

TEST(Task, AwaitDelayFollowsTheVirtualClock) {
  TestLoop loop;
  Log log;
  // The only strong pointer is a temporary that dies with this statement, so the task ends through
  // the gone branch. Only the time at which it ends matters here.
  auto task = touchViewLater(std::make_shared<View>(), &log);
  loop.advance(9ms);
  EXPECT_FALSE(task.isDone());
  loop.advance(1ms);
  EXPECT_TRUE(task.isDone());
}
