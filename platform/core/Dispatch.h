#pragma once

#include "platform/core/RunLoop.h"

// The two queues the component uses, in the device's terms. Both forward to the
// installed RunLoop; posting is safe from any thread on the application run loop. A job
// posted once the loop has ended is dropped (see RunLoop::postToCurrent).
class DispatchQueue {
 public:
  enum class Kind { Main, Background };

  // The main queue: every piece of component state is touched here only.
  static DispatchQueue& main();
  // A background queue of default priority for pure work (probing, reading, exporting).
  static DispatchQueue& global();

  void async(Job job) const;
  // Runs `job` on this queue once `delay` has passed on the loop's clock.
  void asyncAfter(Duration delay, Job job) const;

  Kind kind() const { return kind_; }

 private:
  RunLoop::Queue queueOfLoop() const {
    return kind_ == Kind::Main ? RunLoop::Queue::Main : RunLoop::Queue::Background;
  }
  explicit DispatchQueue(Kind kind) : kind_(kind) {}
  Kind kind_;
};
