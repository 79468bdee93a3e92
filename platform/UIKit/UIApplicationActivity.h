#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <utility>

// Something that can still call the application's script, and so keeps its run loop
// running even when no job is pending: a view whose player may still report from other
// threads (an engine still opening its media), a window or a desktop control that can
// send input.
//
// An activity made without a condition counts for as long as it lives; it may end on any
// thread (one held by a completion that another thread drops). An activity made with a
// condition counts only while the condition holds; it is made, asked (each time the loop
// looks: after every job) and ended on the main queue.
class UIApplicationActivity {
 public:
  UIApplicationActivity() : condition_(conditions().end()) { ++count_; }
  explicit UIApplicationActivity(std::function<bool()> whileTrue)
      : condition_(conditions().insert(conditions().end(), std::move(whileTrue))) {}
  ~UIApplicationActivity() {
    if (condition_ == conditions().end()) {
      --count_;
    } else {
      conditions().erase(condition_);
    }
  }
  UIApplicationActivity(const UIApplicationActivity&) = delete;
  UIApplicationActivity& operator=(const UIApplicationActivity&) = delete;

  // Whether any activity counts now: the loop asks after every job, so it stops at the
  // first that does.
  static bool anyActive() {
    if (count_ > 0) return true;
    for (const auto& condition : conditions()) {
      if (condition()) return true;
    }
    return false;
  }
  // How many activities count now.
  static int activeCount() {
    int active = count_;
    for (const auto& condition : conditions()) active += condition() ? 1 : 0;
    return active;
  }

 private:
  static std::list<std::function<bool()>>& conditions() {
    static std::list<std::function<bool()>> list;
    return list;
  }
  static inline std::atomic<int> count_ = 0;
  std::list<std::function<bool()>>::iterator condition_;
};
