#include "platform/core/SerialQueue.h"

#include <utility>

#include "platform/core/Dispatch.h"

// The one background job a queue has with the loop at a time. It runs the head job and
// hands the next turn to the loop; a turn the loop drops without running it (the loop
// going away) drops the waiting jobs, so that the queue is not left waiting for ever.
class SerialQueue::Turn {
 public:
  explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn() {
    if (ran_) return;
    std::deque<Job> dropped;
    {
      std::lock_guard lock(state_->mutex);
      dropped.swap(state_->jobs);
      state_->scheduled = false;
    }
  }

  void run() {
    ran_ = true;
    Job job;
    {
      std::lock_guard lock(state_->mutex);
      job = std::move(state_->jobs.front());
      state_->jobs.pop_front();
    }
    job();
    job = nullptr;  // what the job holds goes before the next job runs
    bool more = false;
    {
      std::lock_guard lock(state_->mutex);
      more = !state_->jobs.empty();
      state_->scheduled = more;
    }
    if (more) schedule(state_);
  }

 private:
  std::shared_ptr<State> state_;
  bool ran_ = false;
};

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()) {}

void SerialQueue::async(Job job) const {
  bool first = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    first = !state_->scheduled;
    state_->scheduled = true;
  }
  if (first) schedule(state_);
}

void SerialQueue::schedule(const std::shared_ptr<State>& state) {
  auto turn = std::make_shared<Turn>(state);
  DispatchQueue::global().async([turn] { turn->run(); });
}
