#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class MpvHandle;

// Destroys mpv cores on a thread of its own. mpv takes a video frame's time or more (40 ms
// at 25 frames per second) to stop a core that plays: done on the main queue it would hold up
// the application, and on the shared background queue it would hold up probes and exports.
//
// Cores are destroyed in the order given; the lock is never held while one is. The thread
// starts with the first core and, at exit, destroys what is still queued before it ends; a
// core handed over after that (by an object that outlives it at exit) is destroyed in place.
class MpvCoreReaper {
 public:
  // Destroys `core` on the reaper's thread. Any thread.
  static void destroy(std::unique_ptr<MpvHandle> core);

  ~MpvCoreReaper();
  MpvCoreReaper(const MpvCoreReaper&) = delete;
  MpvCoreReaper& operator=(const MpvCoreReaper&) = delete;

 private:
  MpvCoreReaper();
  static MpvCoreReaper& shared();
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<MpvHandle>> cores_;  // guarded by mutex_
  bool stopping_ = false;                         // guarded by mutex_
  std::thread thread_;                            // last: starts once the rest is ready
};
