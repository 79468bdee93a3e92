#include "platform/core/TestLoop.h"

#include <cstdio>
#include <cstdlib>

namespace {
// A test whose jobs repost themselves without end would otherwise hang.
constexpr std::size_t kRunawayLimit = 10'000'000;
}  // namespace

TestLoop::TestLoop() {
  install(this);
}

TestLoop::~TestLoop() {
  // Dropping a job can end a task whose destructors post again; drain until empty.
  while (!jobs_.empty()) {
    auto node = jobs_.extract(jobs_.begin());
    node.mapped() = nullptr;
  }
  uninstall(this);
}

void TestLoop::post(Job job) {
  jobs_.emplace(Key{now_, sequence_++}, std::move(job));
}

void TestLoop::postAfter(Duration delay, Job job) {
  if (delay < Duration::zero()) delay = Duration::zero();
  jobs_.emplace(Key{now_ + delay, sequence_++}, std::move(job));
}

void TestLoop::postBackground(Job job) {
  post(std::move(job));
}

WallTime TestLoop::wallNow() const {
  return startWallTime() + std::chrono::duration_cast<WallTime::duration>(elapsed());
}

WallTime TestLoop::startWallTime() {
  return WallTime(std::chrono::seconds(1767225600));  // 2026-01-01T00:00:00Z
}

std::size_t TestLoop::runUntilIdle() {
  std::size_t ran = 0;
  while (!jobs_.empty() && jobs_.begin()->first.first <= now_) {
    auto node = jobs_.extract(jobs_.begin());
    node.mapped()();
    if (++ran > kRunawayLimit) {
      std::fputs("TestLoop: jobs keep posting jobs without end\n", stderr);
      std::abort();
    }
  }
  return ran;
}

void TestLoop::advance(Duration d) {
  const TimePoint target = now_ + (d < Duration::zero() ? Duration::zero() : d);
  runUntilIdle();
  while (!jobs_.empty() && jobs_.begin()->first.first <= target) {
    now_ = jobs_.begin()->first.first;
    runUntilIdle();
  }
  now_ = target;
  runUntilIdle();
}
