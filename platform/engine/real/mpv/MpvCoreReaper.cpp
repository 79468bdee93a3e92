#include "platform/engine/real/mpv/MpvCoreReaper.h"

#include <atomic>

#include "platform/engine/real/mpv/MpvHandle.h"

namespace {

// Set once the shared reaper has been destroyed at exit; trivially destructible, so it stays
// readable while other objects are still being destroyed.
std::atomic<bool> gReaperGone{false};

}  // namespace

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
  gReaperGone = true;
}

void MpvCoreReaper::destroy(std::unique_ptr<MpvHandle> core) {
  if (!core || gReaperGone) return;  // `core` is destroyed here
  MpvCoreReaper& reaper = shared();
  {
    std::lock_guard lock(reaper.mutex_);
    // Once exit has begun, `core` stays here and is destroyed after the lock.
    if (!reaper.stopping_) reaper.cores_.push_back(std::move(core));
  }
  reaper.wake_.notify_one();
}

void MpvCoreReaper::run() {
  for (;;) {
    std::unique_ptr<MpvHandle> core;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !cores_.empty(); });
      if (cores_.empty()) return;  // stopping, nothing left
      core = std::move(cores_.front());
      cores_.pop_front();
    }
    core.reset();  // outside the lock
  }
}
