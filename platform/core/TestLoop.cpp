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
  while (!jobs_.empty() || !shuffled_.empty()) {
    if (!shuffled_.empty()) {
      Job dropped = std::move(shuffled_.back());
      shuffled_.pop_back();
      dropped = nullptr;
      continue;
    }
    auto node = jobs_.extract(jobs_.begin());
    node.mapped().job = nullptr;
  }
  uninstall(this);
}

void TestLoop::post(Job job) {
  jobs_.emplace(Key{now_, sequence_++}, Pending{std::move(job)});
}

void TestLoop::postAfter(Duration delay, Job job) {
  if (delay < Duration::zero()) delay = Duration::zero();
  jobs_.emplace(Key{now_ + delay, sequence_++}, Pending{std::move(job)});
}

void TestLoop::postBackground(Job job) {
  if (shuffle_) {
    shuffled_.push_back(std::move(job));
  } else {
    jobs_.emplace(Key{now_, sequence_++}, Pending{std::move(job), true});
  }
}

void TestLoop::shuffleBackground(std::uint64_t seed) {
  shuffle_.emplace(seed);
}

WallTime TestLoop::wallNow() const {
  return startWallTime() + std::chrono::duration_cast<WallTime::duration>(elapsed());
}

WallTime TestLoop::startWallTime() {
  return WallTime(std::chrono::seconds(1767225600));  // 2026-01-01T00:00:00Z
}

std::optional<TestLoop::Pending> TestLoop::takeNext() {
  const bool mainDue = !jobs_.empty() && jobs_.begin()->first.first <= now_;
  // The generator's raw output, reduced by hand: the standard distributions may differ
  // between libraries, and a seed must replay the same order everywhere.
  const bool takeBackground = !shuffled_.empty() && (!mainDue || ((*shuffle_)() & 1u) == 0u);
  if (takeBackground) {
    const std::size_t index = static_cast<std::size_t>((*shuffle_)() % shuffled_.size());
    Pending pending{std::move(shuffled_[index]), true};
    shuffled_[index] = std::move(shuffled_.back());
    shuffled_.pop_back();
    return pending;
  }
  if (!mainDue) return std::nullopt;
  return std::move(jobs_.extract(jobs_.begin()).mapped());
}

void TestLoop::runJob(Pending pending) {
  const bool outer = inBackgroundJob_;
  inBackgroundJob_ = pending.background;
  pending.job();
  pending.job = nullptr;  // what the job holds goes while it still counts as that queue's
  inBackgroundJob_ = outer;
}

std::size_t TestLoop::runUntilIdle() {
  std::size_t ran = 0;
  while (auto pending = takeNext()) {
    runJob(std::move(*pending));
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
