#include "runtime/CommandQueue.h"

#include "platform/core/Dispatch.h"

CommandQueue::CommandQueue() : state_(std::make_shared<State>()) {}

void CommandQueue::async(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (state_->draining) return;
    state_->draining = true;
  }
  // One background job at a time runs the jobs in order; the next one added while it
  // runs is taken by the same drain.
  DispatchQueue::global().async([state = state_] { drain(state); });
}

void CommandQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(state->mutex);
      if (state->jobs.empty()) {
        state->draining = false;
        return;
      }
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    job();
  }
}
