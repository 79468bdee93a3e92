// Posting to the installed loop from other threads while that loop ends: a job is handed to
// a loop that is still installed, or dropped on the poster's thread once the loop has gone;
// the process never aborts and no job runs after its loop has gone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/ApplicationRunLoop.h"
#include "platform/core/Dispatch.h"
#include "platform/core/TestLoop.h"

using namespace std::chrono_literals;

namespace {

// A loop whose post holds the poster inside the hand-over until the test lets it go, so
// that the loop's end can be asked for in the middle of a post.
class HeldPostLoop final : public RunLoop {
 public:
  HeldPostLoop() { install(this); }
  ~HeldPostLoop() override { end(); }

  void end() { uninstall(this); }

  void post(Job job) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    jobs_.push_back(std::move(job));
    installedAtHandOver_ = RunLoop::hasCurrent();
  }
  void postAfter(Duration, Job job) override { post(std::move(job)); }
  void postBackground(Job job) override { post(std::move(job)); }
  TimePoint now() const override { return {}; }
  WallTime wallNow() const override { return {}; }
  bool isMainThread() const override { return false; }

  void awaitPoster() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void releasePoster() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool installedAtHandOver() const {
    std::lock_guard lock(mutex_);
    return installedAtHandOver_;
  }
  std::size_t jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
  bool installedAtHandOver_ = false;
  std::vector<Job> jobs_;
};

// Counts the jobs that ran and the jobs that went (run or dropped), each exactly once.
struct JobCounts {
  std::atomic<int> ran{0};
  std::atomic<int> gone{0};
};

// A job that counts itself in `counts` when it runs and when it goes.
Job countedJob(const std::shared_ptr<JobCounts>& counts) {
  auto token = std::shared_ptr<void>(nullptr, [counts](void*) { ++counts->gone; });
  return [counts, token] { ++counts->ran; };
}

}  // namespace

// The loop is asked to end while a thread is handing it a job: it ends only once the job is
// in (the loop drops it as it goes), never under the poster's feet.
TEST(RunLoopPost, ALoopEndsOnlyOnceThePostUnderWayHasHandedItsJobOver) {
  auto loop = std::make_unique<HeldPostLoop>();
  std::thread poster([] { DispatchQueue::main().async([] {}); });
  loop->awaitPoster();
  std::atomic<bool> ended{false};
  std::thread ender([&] {
    loop->end();
    ended = true;
  });
  loop->releasePoster();
  poster.join();
  ender.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(loop->installedAtHandOver()) << "the loop was uninstalled in the middle of a post";
  EXPECT_EQ(loop->jobs(), 1U);
  EXPECT_FALSE(RunLoop::hasCurrent());
}

// Once the loop has gone, a post from another thread (an engine library's log line, a
// worker's result) is dropped there: it never runs, what it holds is released, and every
// kind of post answers the same way.
TEST(RunLoopPost, APostOnceTheLoopHasGoneIsDroppedOnThePostersThread) {
  { TestLoop ended; }
  auto counts = std::make_shared<JobCounts>();
  std::thread poster([counts] {
    DispatchQueue::main().async(countedJob(counts));
    DispatchQueue::main().asyncAfter(10ms, countedJob(counts));
    DispatchQueue::global().async(countedJob(counts));
    DispatchQueue::global().asyncAfter(10ms, countedJob(counts));
    EXPECT_FALSE(
        RunLoop::postToCurrent(RunLoop::Queue::Main, Duration::zero(), countedJob(counts)));
  });
  poster.join();
  EXPECT_EQ(counts->ran, 0);
  EXPECT_EQ(counts->gone, 5);
}

// A thread that keeps posting while the application's loop runs, ends and goes: each of its
// jobs runs on the loop or is dropped, once, and the posts after the end abort nothing.
TEST(RunLoopPost, AThreadPostingThroughTheLoopsEndLosesItsLateJobsQuietly) {
  auto counts = std::make_shared<JobCounts>();
  auto loop = std::make_unique<ApplicationRunLoop>(1);
  std::atomic<bool> loopGone{false};
  std::atomic<int> posted{0};
  std::thread poster([&] {
    // Until the loop has gone, then as many again.
    for (int after = 0; after < 100; after += loopGone ? 1 : 0) {
      DispatchQueue::main().async(countedJob(counts));
      ++posted;
    }
  });
  ASSERT_TRUE(loop->runUntil([&] { return counts->ran > 0; }, 30s));
  loop.reset();
  loopGone = true;
  poster.join();
  EXPECT_EQ(counts->gone, posted.load());
  EXPECT_GT(counts->ran, 0);
  EXPECT_LT(counts->ran, posted.load());
}

// A program that never made a loop is told so, rather than losing its work unseen.
TEST(RunLoopPostDeathTest, APostWhenNoLoopWasEverInstalledAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(DispatchQueue::main().async([] {}), "no run loop is installed");
}
