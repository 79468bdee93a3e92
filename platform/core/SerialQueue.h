#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/RunLoop.h"

// A queue of its own whose jobs run one after another, in the order they were posted, off
// the main queue. Each job runs as a background job of the installed loop (a worker thread
// in the application, the test loop's background queue in tests); the next one is handed
// to the loop only once the previous one has returned, so two jobs of one queue never
// overlap and never swap, however the loop orders its other background jobs. Posting is
// safe from any thread. Jobs posted and not yet run outlive the queue object and still run;
// when the loop drops the queue's turn (a loop being destroyed), the jobs waiting behind it
// are dropped too, and the queue starts afresh on the next post.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Job job) const;

  const std::string& label() const { return label_; }

 private:
  struct State {
    std::mutex mutex;
    std::deque<Job> jobs;
    // A turn is with the loop: the head job will run without another post.
    bool scheduled = false;
  };
  class Turn;
  static void schedule(const std::shared_ptr<State>& state);

  std::string label_;
  std::shared_ptr<State> state_;
};
