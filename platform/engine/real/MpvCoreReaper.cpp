/*
 * Destroys mpv cores on a thread of its own, so callers of destroy don't wait for it: they queue a
 * core under the mutex and wake run, which takes cores in order.
 */
#include "platform/engine/real/MpvCoreReaper.h"

#include "platform/engine/real/MpvHandle.h"

MpvCoreReaper& MpvCoreReaper::shared() {
  static MpvCoreReaper reaper;
  return reaper;
}

MpvCoreReaper::MpvCoreReaper() : thread_([this] { run(); }) {}

MpvCoreReaper::~MpvCoreReaper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void MpvCoreReaper::destroy(std::unique_ptr<MpvHandle> core) {
  if (!core) return;
  {
    std::lock_guard lock(mutex_);
    cores_.push_back(std::move(core));
  }
  wake_.notify_one();
}

void MpvCoreReaper::run() {
  for (;;) {
    std::unique_ptr<MpvHandle> core;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !cores_.empty(); });
      // Tests the queue rather than stopping_, so cores still queued at shutdown are destroyed
      // before the destructor's join returns.
      if (cores_.empty()) return;  // stopping, nothing left
      core = std::move(cores_.front());
      cores_.pop_front();
    }
    core.reset();  // outside the lock
  }
}
