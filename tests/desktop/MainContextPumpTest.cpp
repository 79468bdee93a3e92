#include "platform/core/MainContextPump.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/ApplicationRunLoop.h"
#include "platform/core/TestLoop.h"

using namespace std::chrono_literals;

namespace {

// What a GLib report saw when it was dispatched.
struct Report {
  std::vector<int> order;
  std::vector<bool> onMainThread;
};

// Attaches a report of `value` to `context` from another thread, as GIO's worker does.
void reportFromAnotherThread(GMainContext* context, Report& report, int value) {
  struct Call {
    Report* report;
    int value;
  };
  std::thread([context, call = new Call{&report, value}] {
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          call->report->order.push_back(call->value);
          call->report->onMainThread.push_back(RunLoop::current().isMainThread());
          return G_SOURCE_REMOVE;
        },
        call, [](gpointer data) { delete static_cast<Call*>(data); });
  }).join();
}

// Counts into `count` from an idle source of this thread's default context, as GLib's
// asynchronous calls report.
void countWhenIdle(int& count) {
  GSource* idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_REMOVE;
      },
      &count, nullptr);
  g_source_attach(idle, g_main_context_get_thread_default());
  g_source_unref(idle);
}

}  // namespace

TEST(MainContextPumpTest, ReportsFromOtherThreadsAreDispatchedByTheTestInOrder) {
  TestLoop loop;
  MainContextPump pump;
  Report report;
  EXPECT_EQ(pump.dispatchPending(), 0U);
  reportFromAnotherThread(pump.context(), report, 1);
  reportFromAnotherThread(pump.context(), report, 2);
  EXPECT_TRUE(report.order.empty());  // nothing runs until the test says so
  EXPECT_TRUE(pump.waitForActivity(5s));
  pump.dispatchPending();
  EXPECT_EQ(report.order, (std::vector<int>{1, 2}));
  EXPECT_EQ(report.onMainThread, (std::vector<bool>{true, true}));
  // Nothing ready: the wait ends at its bound with nothing dispatched.
  EXPECT_FALSE(pump.waitForActivity(1ms));
}

TEST(MainContextPumpTest, CallsMadeInTheContextReportThroughIt) {
  TestLoop loop;
  MainContextPump pump;
  int dispatched = 0;
  pump.withContext([&] { countWhenIdle(dispatched); });
  EXPECT_EQ(g_main_context_get_thread_default(), nullptr);  // popped again
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(pump.dispatchPending(), 1U);
  EXPECT_EQ(dispatched, 1);
}

TEST(MainContextPumpTest, AWatchedPumpDispatchesOnTheApplicationsMainQueue) {
  ApplicationRunLoop loop;
  MainContextPump pump;
  pump.watchFromThread();
  pump.watchFromThread();  // once is enough
  EXPECT_TRUE(pump.isWatching());
  Report report;
  for (int value = 1; value <= 3; ++value) reportFromAnotherThread(pump.context(), report, value);
  EXPECT_TRUE(loop.runUntil([&] { return report.order.size() == 3; }, 30s));
  EXPECT_EQ(report.order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(report.onMainThread, (std::vector<bool>{true, true, true}));

  // A source the main thread attaches itself wakes the watcher too.
  int dispatched = 0;
  pump.withContext([&] { countWhenIdle(dispatched); });
  EXPECT_TRUE(loop.runUntil([&] { return dispatched == 1; }, 30s));

  // Stopped, it leaves the context to the test; a report waiting is still dispatched.
  pump.stopWatching();
  EXPECT_FALSE(pump.isWatching());
  reportFromAnotherThread(pump.context(), report, 4);
  EXPECT_TRUE(pump.waitForActivity(5s));
  EXPECT_EQ(report.order.back(), 4);
}
