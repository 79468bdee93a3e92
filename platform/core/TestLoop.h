#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"

// The loop every test runs on: one thread, a virtual clock that moves only when the
// test says so. By default the background queue runs on the same FIFO as the main queue,
// so a test sees the same order of events every run. With shuffleBackground(seed) the
// background queue behaves like the application's workers instead: its jobs run in an
// order drawn from the seed, among themselves and interleaved with the main-queue jobs
// that are due, though always before the clock moves on; the same seed gives the same
// order every run. While a background job runs, isMainThread() answers false, so a
// main-only entry point reached from one fails its check. Constructing the loop installs
// it; destroying it drops every pending job (which ends any task waiting on one) and
// uninstalls it.
class TestLoop final : public RunLoop {
 public:
  TestLoop();
  ~TestLoop() override;
  TestLoop(const TestLoop&) = delete;
  TestLoop& operator=(const TestLoop&) = delete;

  void post(Job job) override;
  void postAfter(Duration delay, Job job) override;
  void postBackground(Job job) override;
  TimePoint now() const override { return now_; }
  WallTime wallNow() const override;
  bool isMainThread() const override { return !inBackgroundJob_; }

  // From now on, background jobs run in an order drawn from `seed` (see above). Jobs
  // already posted keep their place.
  void shuffleBackground(std::uint64_t seed);

  // Runs every job due at the current time, including the ones they post for now.
  // Returns how many ran. Aborts the test when jobs keep posting themselves forever.
  std::size_t runUntilIdle();
  // Moves the clock forward by `d`, stopping at each due timer in time order (FIFO among
  // equal times) and running everything ready there; ends idle at the new time.
  void advance(Duration d);

  // Jobs posted and not yet run, timers included.
  std::size_t pendingJobs() const { return jobs_.size() + shuffled_.size(); }
  // When the earliest pending job falls due; absent when nothing is pending.
  std::optional<TimePoint> nextJobTime() const {
    if (!shuffled_.empty()) return now_;
    if (jobs_.empty()) return std::nullopt;
    return jobs_.begin()->first.first;
  }
  // Virtual time since the loop was made.
  Duration elapsed() const { return now_.time_since_epoch(); }

  // The calendar time at which every test loop starts: 2026-01-01T00:00:00Z.
  static WallTime startWallTime();

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;
  struct Pending {
    Job job;
    bool background = false;
  };
  // Takes the next job to run now: the earliest due main-queue job, or in shuffled mode
  // one of them or a background job as the seed decides. Empty when nothing is due.
  std::optional<Pending> takeNext();
  void runJob(Pending pending);

  std::map<Key, Pending> jobs_;
  // Background jobs waiting, in shuffled mode only.
  std::vector<Job> shuffled_;
  std::optional<std::mt19937_64> shuffle_;
  TimePoint now_{};
  std::uint64_t sequence_ = 0;
  bool inBackgroundJob_ = false;
};
