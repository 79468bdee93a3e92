/*
 * Keeps the process's installed loop in one atomic pointer, which install() claims, uninstall()
 * clears and current() reads, and converts between seconds and nanosecond durations.
 */
#include "platform/core/RunLoop.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<RunLoop*> installedLoop{nullptr};
}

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
  if (loop == nullptr) {
    std::fputs("kavri: no run loop is installed (create a TestLoop or an ApplicationRunLoop)\n",
               stderr);
    std::abort();
  }
  return *loop;
}

bool RunLoop::hasCurrent() {
  return installedLoop.load(std::memory_order_acquire) != nullptr;
}

void RunLoop::install(RunLoop* loop) {
  RunLoop* expected = nullptr;
  if (!installedLoop.compare_exchange_strong(expected, loop)) {
    std::fputs("kavri: a run loop is already installed\n", stderr);
    std::abort();
  }
}

void RunLoop::uninstall(RunLoop* loop) {
  RunLoop* expected = loop;
  // Clears the pointer only while it holds `loop`; for another loop the exchange fails and nothing
  // changes.
  installedLoop.compare_exchange_strong(expected, nullptr);
}

#ifndef NDEBUG
void assertMainQueueImpl(const char* file, int line) {
  if (!RunLoop::current().isMainThread()) {
    std::fprintf(stderr, "kavri: %s:%d runs off the main queue\n", file, line);
    std::abort();
  }
}
#endif
