#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"

// The application's loop: the real clock, posting safe from any thread. The thread that
// makes it is the main thread and must be the one that runs it. Background jobs run on a
// small pool of worker threads. Destroying it stops the workers and drops pending jobs.
class ApplicationRunLoop final : public RunLoop {
 public:
  explicit ApplicationRunLoop(unsigned backgroundThreads = 2);
  ~ApplicationRunLoop() override;
  ApplicationRunLoop(const ApplicationRunLoop&) = delete;
  ApplicationRunLoop& operator=(const ApplicationRunLoop&) = delete;

  void post(Job job) override;
  void postAfter(Duration delay, Job job) override;
  void postBackground(Job job) override;
  TimePoint now() const override;
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

  // Runs main-queue jobs as they fall due until stop() is called.
  void run();
  // Runs until `done()` answers true (checked after every job) or `timeout` passes on the
  // real clock; answers done(). Used by integration tests and by the script runtime.
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // Asks run() to return after the job it is running; safe from any thread.
  void stop();
  // Main-queue jobs or timers waiting.
  bool hasPendingJobs() const;

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;
  // Runs one due job or waits for the next one until `deadline`; false when stopped.
  bool runOne(TimePoint deadline);
  void workerLoop();

  const std::thread::id mainThread_;
  const std::chrono::steady_clock::time_point start_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Key, Job> jobs_;
  std::uint64_t sequence_ = 0;
  bool stopRequested_ = false;

  std::mutex backgroundMutex_;
  std::condition_variable backgroundWake_;
  std::deque<Job> backgroundJobs_;
  bool backgroundStopping_ = false;
  std::vector<std::thread> workers_;
};
