#include "platform/core/MainContextPump.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Dispatch.h"

namespace {
// Enough for every iteration that keeps dispatching; a source that readies itself forever
// must not hang the caller.
constexpr std::size_t kMostIterations = 10000;
}  // namespace

struct MainContextPump::PollState {
  // The cycle begun on the main thread: its priority, timeout and descriptors.
  gint priority = 0;
  gint timeout = -1;
  std::vector<GPollFD> fds;
  // The cycle handed to the watcher (guarded by the pump's mutex).
  std::optional<std::vector<GPollFD>> toPoll;
  gint toPollTimeout = -1;
};

MainContextPump::MainContextPump()
    : context_(g_main_context_new()),
      poll_(std::make_unique<PollState>()),
      self_(std::make_shared<MainContextPump*>(this)) {
  assertMainQueue();
  // Owned by the main thread from now on: dispatching happens there and nowhere else.
  g_main_context_acquire(context_);
}

MainContextPump::~MainContextPump() {
  stopWatching();
  *self_ = nullptr;
  g_main_context_release(context_);
  g_main_context_unref(context_);
}

void MainContextPump::withContext(const std::function<void()>& call) {
  g_main_context_push_thread_default(context_);
  call();
  g_main_context_pop_thread_default(context_);
  // A source attached by the owning thread does not wake the context by itself.
  g_main_context_wakeup(context_);
}

std::size_t MainContextPump::dispatchPending() {
  assertMainQueue();
  if (cycleOpen_) return 0;  // the watcher's cycle dispatches when it comes back
  std::size_t dispatched = 0;
  while (dispatched < kMostIterations && g_main_context_iteration(context_, FALSE)) ++dispatched;
  return dispatched;
}

bool MainContextPump::waitForActivity(std::chrono::milliseconds bound) {
  assertMainQueue();
  if (cycleOpen_) return false;
  beginCycle();
  const auto limit = static_cast<gint>(bound.count());
  const gint timeout = poll_->timeout < 0 ? limit : std::min(poll_->timeout, limit);
  g_poll(poll_->fds.data(), static_cast<guint>(poll_->fds.size()), timeout);
  bool dispatched = finishCycle();
  dispatched = dispatchPending() > 0 || dispatched;
  return dispatched;
}

void MainContextPump::beginCycle() {
  auto& state = *poll_;
  g_main_context_prepare(context_, &state.priority);
  if (state.fds.size() < 4) state.fds.resize(4);
  for (;;) {
    const gint needed = g_main_context_query(context_, state.priority, &state.timeout,
                                             state.fds.data(), static_cast<gint>(state.fds.size()));
    const bool fits = needed <= static_cast<gint>(state.fds.size());
    state.fds.resize(static_cast<std::size_t>(needed));
    if (fits) break;
  }
  cycleOpen_ = true;
}

bool MainContextPump::finishCycle() {
  cycleOpen_ = false;
  auto& state = *poll_;
  const bool ready = g_main_context_check(context_, state.priority, state.fds.data(),
                                          static_cast<gint>(state.fds.size()));
  if (ready) g_main_context_dispatch(context_);
  return ready;
}

void MainContextPump::handOver() {
  beginCycle();
  std::lock_guard lock(mutex_);
  poll_->toPoll = poll_->fds;
  poll_->toPollTimeout = poll_->timeout;
  handedOver_.notify_one();
}

void MainContextPump::watchFromThread() {
  assertMainQueue();
  if (watcher_.joinable()) return;
  if (pipe2(interruptFds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  stopping_ = false;
  watcher_ = std::thread([this] { watcherLoop(); });
  handOver();
}

void MainContextPump::watcherLoop() {
  std::weak_ptr<MainContextPump*> weakSelf = self_;
  for (;;) {
    std::vector<GPollFD> fds;
    gint timeout = -1;
    {
      std::unique_lock lock(mutex_);
      handedOver_.wait(lock, [this] { return stopping_ || poll_->toPoll.has_value(); });
      if (stopping_) return;
      fds = std::move(*poll_->toPoll);
      poll_->toPoll.reset();
      timeout = poll_->toPollTimeout;
    }
    fds.push_back(GPollFD{interruptFds_[0], G_IO_IN, 0});
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);
    if (fds.back().revents != 0) return;  // stopWatching() interrupted the poll
    fds.pop_back();
    // The rest of the iteration belongs to the main thread, the context's owner.
    DispatchQueue::main().async([weakSelf, fds = std::move(fds)] {
      auto self = weakSelf.lock();
      MainContextPump* pump = self ? *self : nullptr;
      if (pump == nullptr || !pump->cycleOpen_ || !pump->isWatching()) return;
      auto& cycle = pump->poll_->fds;
      for (std::size_t i = 0; i < cycle.size() && i < fds.size(); ++i) {
        cycle[i].revents = fds[i].revents;
      }
      pump->finishCycle();
      pump->handOver();
    });
  }
}

void MainContextPump::stopWatching() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    poll_->toPoll.reset();
  }
  handedOver_.notify_one();
  const char wake = 1;
  [[maybe_unused]] auto written = write(interruptFds_[1], &wake, 1);
  watcher_.join();
  close(interruptFds_[0]);
  close(interruptFds_[1]);
  interruptFds_[0] = interruptFds_[1] = -1;
  // Close the cycle the watcher was waiting on; what is ready now is dispatched.
  if (cycleOpen_) finishCycle();
}
