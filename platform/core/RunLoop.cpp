#include "platform/core/RunLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {
std::atomic<RunLoop*> installedLoop{nullptr};
// Whether a loop has been uninstalled: from then on a post without a loop is one that came
// too late, not a program that never made one.
std::atomic<bool> loopEnded{false};

// Held shared by each post while it hands its job over, exclusively while a loop is installed
// or uninstalled: a loop cannot go in the middle of a post. Never destroyed, as threads of
// the libraries may post while the process's static objects go.
std::shared_mutex& handOver() {
  static auto* mutex = new std::shared_mutex;
  return *mutex;
}

[[noreturn]] void noLoop() {
  std::fputs("kavri: no run loop is installed (create a TestLoop or an ApplicationRunLoop)\n",
             stderr);
  std::abort();
}
}  // namespace

Duration secondsToDuration(double seconds) {
  // Negated so that NaN, which fails every comparison, gives zero too.
  if (!(seconds > 0)) return Duration::zero();
  // The cap also catches infinity: 1e9 s is 1e18 ns, which fits in 64 bits, so llround cannot
  // overflow.
  if (seconds > 1e9) seconds = 1e9;  // far beyond any timer the component sets
  return Duration(static_cast<Duration::rep>(std::llround(seconds * 1e9)));
}

double durationToSeconds(Duration d) {
  return static_cast<double>(d.count()) / 1e9;
}

RunLoop& RunLoop::current() {
  RunLoop* loop = installedLoop.load(std::memory_order_acquire);
  if (loop == nullptr) noLoop();
  return *loop;
}

bool RunLoop::postToCurrent(Queue queue, Duration delay, Job job) {
  {
    std::shared_lock lock(handOver());
    if (RunLoop* loop = installedLoop.load(std::memory_order_acquire)) {
      if (queue == Queue::Background) {
        loop->postBackground(std::move(job));
      } else if (delay > Duration::zero()) {
        loop->postAfter(delay, std::move(job));
      } else {
        loop->post(std::move(job));
      }
      return true;
    }
  }
  if (!loopEnded.load(std::memory_order_acquire)) noLoop();
  // The job goes here, outside the lock: what it holds may post again as it goes.
  return false;
}

bool RunLoop::hasCurrent() {
  return installedLoop.load(std::memory_order_acquire) != nullptr;
}

void RunLoop::install(RunLoop* loop) {
  std::unique_lock lock(handOver());
  RunLoop* expected = nullptr;
  if (!installedLoop.compare_exchange_strong(expected, loop)) {
    std::fputs("kavri: a run loop is already installed\n", stderr);
    std::abort();
  }
}

void RunLoop::uninstall(RunLoop* loop) {
  // Waits for the posts under way to have handed their jobs to the loop, which drops them.
  std::unique_lock lock(handOver());
  RunLoop* expected = loop;
  if (installedLoop.compare_exchange_strong(expected, nullptr)) {
    loopEnded.store(true, std::memory_order_release);
  }
}

#ifndef NDEBUG
void assertMainQueueImpl(const char* file, int line) {
  if (!RunLoop::current().isMainThread()) {
    std::fprintf(stderr, "kavri: %s:%d runs off the main queue\n", file, line);
    std::abort();
  }
}
#endif
