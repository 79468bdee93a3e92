#include "platform/core/MainContextPump.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/core/RunLoop.h"

namespace {
// Enough for every iteration that keeps dispatching; a source that readies itself forever
// must not hang the caller.
constexpr std::size_t kMostIterations = 10000;
}  // namespace

MainContextPump::MainContextPump()
    : context_(g_main_context_new()), self_(std::make_shared<MainContextPump*>(this)) {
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
  const gint timeout = cycleTimeout_ < 0 ? limit : std::min(cycleTimeout_, limit);
  std::vector<GPollFD> polled = cycleFds_;
  g_poll(polled.data(), static_cast<guint>(polled.size()), timeout);
  bool dispatched = finishCycle(polled);
  dispatched = dispatchPending() > 0 || dispatched;
  return dispatched;
}

void MainContextPump::beginCycle() {
  g_main_context_prepare(context_, &cyclePriority_);
  if (cycleFds_.size() < 4) cycleFds_.resize(4);
  for (;;) {
    const gint needed = g_main_context_query(context_, cyclePriority_, &cycleTimeout_,
                                             cycleFds_.data(), static_cast<gint>(cycleFds_.size()));
    if (needed <= static_cast<gint>(cycleFds_.size())) {
      cycleFds_.resize(static_cast<std::size_t>(needed));
      break;
    }
    cycleFds_.resize(static_cast<std::size_t>(needed));
  }
  cycleOpen_ = true;
}

bool MainContextPump::finishCycle(const std::vector<GPollFD>& polled) {
  for (std::size_t i = 0; i < cycleFds_.size() && i < polled.size(); ++i) {
    cycleFds_[i].revents = polled[i].revents;
  }
  cycleOpen_ = false;
  const bool ready = g_main_context_check(context_, cyclePriority_, cycleFds_.data(),
                                          static_cast<gint>(cycleFds_.size()));
  if (ready) g_main_context_dispatch(context_);
  return ready;
}

void MainContextPump::watchFromThread() {
  assertMainQueue();
  if (watcher_.joinable()) return;
  if (pipe2(interruptFds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  stopping_ = false;
  watcher_ = std::thread([this] { watcherLoop(); });
  // Hand the first cycle over.
  beginCycle();
  std::lock_guard lock(mutex_);
  toPoll_ = cycleFds_;
  toPollTimeout_ = cycleTimeout_;
  handedOver_.notify_one();
}

void MainContextPump::watcherLoop() {
  std::weak_ptr<MainContextPump*> weakSelf = self_;
  for (;;) {
    std::vector<GPollFD> fds;
    gint timeout = -1;
    {
      std::unique_lock lock(mutex_);
      handedOver_.wait(lock, [this] { return stopping_ || toPoll_.has_value(); });
      if (stopping_) return;
      fds = std::move(*toPoll_);
      toPoll_.reset();
      timeout = toPollTimeout_;
    }
    fds.push_back(GPollFD{interruptFds_[0], G_IO_IN, 0});
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);
    if (fds.back().revents != 0) return;  // stopWatching() interrupted the poll
    fds.pop_back();
    // The rest of the iteration belongs to the main thread, the context's owner.
    RunLoop::current().post([weakSelf, fds = std::move(fds)] {
      auto self = weakSelf.lock();
      MainContextPump* pump = self ? *self : nullptr;
      if (pump == nullptr || !pump->cycleOpen_ || !pump->isWatching()) return;
      pump->finishCycle(fds);
      pump->beginCycle();
      std::lock_guard lock(pump->mutex_);
      pump->toPoll_ = pump->cycleFds_;
      pump->toPollTimeout_ = pump->cycleTimeout_;
      pump->handedOver_.notify_one();
    });
  }
}

void MainContextPump::stopWatching() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    toPoll_.reset();
  }
  handedOver_.notify_one();
  const char wake = 1;
  [[maybe_unused]] auto written = write(interruptFds_[1], &wake, 1);
  watcher_.join();
  close(interruptFds_[0]);
  close(interruptFds_[1]);
  interruptFds_[0] = interruptFds_[1] = -1;
  // Close the cycle the watcher was waiting on; what is ready now is dispatched.
  if (cycleOpen_) finishCycle(cycleFds_);
}
