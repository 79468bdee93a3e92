#include "platform/core/Dispatch.h"

DispatchQueue& DispatchQueue::main() {
  static DispatchQueue queue(Kind::Main);
  return queue;
}

DispatchQueue& DispatchQueue::global() {
  static DispatchQueue queue(Kind::Background);
  return queue;
}

void DispatchQueue::async(Job job) const {
  RunLoop::postToCurrent(queueOfLoop(), Duration::zero(), std::move(job));
}

void DispatchQueue::asyncAfter(Duration delay, Job job) const {
  if (kind_ == Kind::Main) {
    RunLoop::postToCurrent(RunLoop::Queue::Main, delay, std::move(job));
  } else {
    // A delayed background job waits on the main clock, then hops to the background queue.
    RunLoop::postToCurrent(RunLoop::Queue::Main, delay, [job = std::move(job)]() mutable {
      RunLoop::postToCurrent(RunLoop::Queue::Background, Duration::zero(), std::move(job));
    });
  }
}
