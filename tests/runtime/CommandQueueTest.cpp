#include "runtime/CommandQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A loop whose background queue runs its jobs in the reverse of the order they were
// posted (as a pool of threads may), one at a time; the main queue is not used.
class ReversingLoop final : public RunLoop {
 public:
  ReversingLoop() { install(this); }
  ~ReversingLoop() override { uninstall(this); }

  void post(Job) override { ADD_FAILURE() << "the command queue posted to the main queue"; }
  void postAfter(Duration, Job) override { ADD_FAILURE() << "the command queue set a timer"; }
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

TEST(CommandQueue, RunsItsJobsInTheOrderAddedWhateverOrderTheBackgroundRunsIn) {
  ReversingLoop loop;
  std::vector<int> ran;
  {
    CommandQueue queue;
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
