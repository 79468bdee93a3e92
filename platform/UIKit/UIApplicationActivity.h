#pragma once

// Keeps the application's real-clock loop running while it lives, even when no job is
// pending: a view on screen may be waiting for work that reports from other threads (a
// player whose engine is still opening its media). Main queue only.
class UIApplicationActivity {
 public:
  UIApplicationActivity() { ++count_; }
  ~UIApplicationActivity() { --count_; }
  UIApplicationActivity(const UIApplicationActivity&) = delete;
  UIApplicationActivity& operator=(const UIApplicationActivity&) = delete;

  // How many activities are alive.
  static int activeCount() { return count_; }

 private:
  static inline int count_ = 0;
};
