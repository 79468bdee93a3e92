#pragma once

#include <memory>

#include "platform/engine/real/RealEngineSettings.h"
#include "platform/engine/real/mpv/MpvHandle.h"

// Keeps one started, never used mpv core ready for the next item, so that an item starts
// loading at once instead of waiting on the main queue for mpv to start its threads:
//
//   prepare() ──> making ──> spare ready ──take()──> none ──prepare()──> making ──> ...
//                   └── take() before the spare is ready: a core made there and then
//
// The engine prepares the first spare as soon as a run loop exists (when it is made, or at
// its first playback when it was made before the application's loop), and the next one once
// the item that took the spare has loaded or failed: making a core while an item loads
// would slow that load down on a machine with few cores.
//
// A spare has never opened anything: each core still serves exactly one item and goes with
// it, so nothing an item set (headers, cookies, filters, crop) reaches another item.
//
// Threads: every member runs on the main queue, and so does every change of the state. The
// core is made by a background job, which hands it back through the main queue. A core
// handed back when a spare is already there or after this object is gone, and the spare
// left at destruction, go to MpvHandle::destroyInBackground. No lock is involved.
class SpareMpvCore : public std::enable_shared_from_this<SpareMpvCore> {
 public:
  // How a core is made (on any thread): its playback's own preparation included.
  using MakeCore = std::unique_ptr<MpvHandle> (*)(const RealEngineSettings&);
  SpareMpvCore(RealEngineSettings settings, MakeCore make) : settings_(settings), make_(make) {}
  ~SpareMpvCore();
  SpareMpvCore(const SpareMpvCore&) = delete;
  SpareMpvCore& operator=(const SpareMpvCore&) = delete;

  // Starts making a spare in the background unless one is ready or being made. Needs an
  // installed run loop.
  void prepare();

  // A core for a new item: the spare when it is ready, otherwise a core made now. Null when
  // mpv cannot start. The next spare waits for prepare().
  std::unique_ptr<MpvHandle> take();

  // The spare waiting to be taken, if any; for tests and diagnostics.
  const MpvHandle* spare() const { return spare_.get(); }

 private:
  void received(std::unique_ptr<MpvHandle> core);

  const RealEngineSettings settings_;
  const MakeCore make_;
  std::unique_ptr<MpvHandle> spare_;
  bool making_ = false;
};
