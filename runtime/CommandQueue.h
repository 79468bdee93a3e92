#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/RunLoop.h"

// The runtime's own queue for commands: jobs run off the main queue, one at a time and in
// the order they were added, so the component hears the script's commands in the order
// the script sent them. Jobs added before the queue is destroyed still run.
class CommandQueue {
 public:
  CommandQueue();
  void async(Job job);

 private:
  struct State {
    std::mutex mutex;
    std::deque<Job> jobs;
    bool draining = false;
  };
  static void drain(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};
