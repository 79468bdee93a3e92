#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/core/RunLoop.h"

// The loop every test runs on: one thread, a virtual clock that moves only when the
// test says so. The background queue runs on the same FIFO as the main queue, so a test
// sees the same order of events every run. Constructing it installs it; destroying it
// drops every pending job (which ends any task waiting on one) and uninstalls it.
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
  bool isMainThread() const override { return true; }

  // Runs every job due at the current time, including the ones they post for now.
  // Returns how many ran. Aborts the test when jobs keep posting themselves forever.
  std::size_t runUntilIdle();
  // Moves the clock forward by `d`, stopping at each due timer in time order (FIFO among
  // equal times) and running everything ready there; ends idle at the new time.
  void advance(Duration d);

  // Jobs posted and not yet run, timers included.
  std::size_t pendingJobs() const { return jobs_.size(); }
  // When the earliest pending job falls due; absent when nothing is pending.
  std::optional<TimePoint> nextJobTime() const {
    if (jobs_.empty()) return std::nullopt;
    return jobs_.begin()->first.first;
  }
  // Virtual time since the loop was made.
  Duration elapsed() const { return now_.time_since_epoch(); }

  // The calendar time at which every test loop starts: 2026-01-01T00:00:00Z.
  static WallTime startWallTime();

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;
  std::map<Key, Job> jobs_;
  TimePoint now_{};
  std::uint64_t sequence_ = 0;
};
