/*
 * Runs main-queue jobs on the thread that calls run or runUntil, and background jobs on worker
 * threads. Main jobs wait in a map ordered by due time and then by posting sequence, and runOne
 * takes the earliest one due. Background jobs sit in a separate first-in, first-out queue with its
 * own lock.
 */
#include "platform/core/ApplicationRunLoop.h"

ApplicationRunLoop::ApplicationRunLoop(unsigned backgroundThreads)
    : mainThread_(std::this_thread::get_id()), start_(std::chrono::steady_clock::now()) {
  install(this);
  // Without a worker, background jobs would never run.
  if (backgroundThreads == 0) backgroundThreads = 1;
  for (unsigned i = 0; i < backgroundThreads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ApplicationRunLoop::~ApplicationRunLoop() {
  {
    std::lock_guard lock(backgroundMutex_);
    backgroundStopping_ = true;
  }
  backgroundWake_.notify_all();
  // Workers finish the job in hand, which may still post here, so they are joined before the main
  // jobs are dropped.
  for (auto& worker : workers_) worker.join();
  std::map<Key, Job> dropped;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the jobs are destroyed without the lock; a destructor that posts would
    // otherwise deadlock on mutex_.
    dropped.swap(jobs_);
  }
  dropped.clear();
  uninstall(this);
}

TimePoint ApplicationRunLoop::now() const {
  return TimePoint(std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_));
}

void ApplicationRunLoop::post(Job job) {
  postAfter(Duration::zero(), std::move(job));
}

void ApplicationRunLoop::postAfter(Duration delay, Job job) {
  if (delay < Duration::zero()) delay = Duration::zero();
  // Notified under the lock: once the lock is released the loop may run the job, end and be
  // destroyed, so nothing of it may be touched after.
  std::lock_guard lock(mutex_);
  // The sequence separates jobs due at the same instant: numbers 4 and 5 run in that order.
  jobs_.emplace(Key{now() + delay, sequence_++}, std::move(job));
  wake_.notify_one();
}

void ApplicationRunLoop::postBackground(Job job) {
  std::lock_guard lock(backgroundMutex_);
  backgroundJobs_.push_back(std::move(job));
  backgroundWake_.notify_one();
}

bool ApplicationRunLoop::hasPendingJobs() const {
  std::lock_guard lock(mutex_);
  return !jobs_.empty();
}

void ApplicationRunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_one();
}

// Runs at most one job. False means only that a stop was consumed; reaching the deadline without a
// job also returns true.
bool ApplicationRunLoop::runOne(TimePoint deadline) {
  Job job;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Checked before due jobs, so a stop goes ahead of them. The request is kept until consumed:
      // one made before run() ends that run at once.
      if (stopRequested_) {
        stopRequested_ = false;
        return false;
      }
      const TimePoint current = now();
      if (!jobs_.empty() && jobs_.begin()->first.first <= current) {
        job = std::move(jobs_.extract(jobs_.begin()).mapped());
        break;
      }
      if (current >= deadline) return true;
      TimePoint until = deadline;
      if (!jobs_.empty() && jobs_.begin()->first.first < until) until = jobs_.begin()->first.first;
      if (until == TimePoint::max()) {
        wake_.wait(lock);
      } else {
        wake_.wait_for(lock, until - current);
      }
    }
  }
  // Run without the lock, so the job can post or stop.
  job();
  return true;
}

void ApplicationRunLoop::run() {
  assertMainQueue();
  while (runOne(TimePoint::max())) {
  }
}

bool ApplicationRunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  assertMainQueue();
  const TimePoint deadline = now() + timeout;
  while (!done()) {
    // The deadline is checked between jobs only, so a long job can overrun it.
    if (now() >= deadline || !runOne(deadline)) return done();
  }
  return true;
}

void ApplicationRunLoop::workerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(backgroundMutex_);
      backgroundWake_.wait(lock,
                           [this] { return backgroundStopping_ || !backgroundJobs_.empty(); });
      // Tested before the queue, so background jobs not yet started are abandoned at shutdown.
      if (backgroundStopping_) return;
      job = std::move(backgroundJobs_.front());
      backgroundJobs_.pop_front();
    }
    job();
  }
}
