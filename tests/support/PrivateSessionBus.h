#pragma once

#include <sys/types.h>

#include <string>

// A session bus of the test's own: a dbus-daemon started for the test and ended with it, so
// that a test on the bus never meets the user's desktop. `address()` is empty when the
// daemon could not be started (the test then fails with that message).
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  // Why the daemon did not start; empty when it did.
  const std::string& problem() const { return problem_; }

 private:
  std::string address_;
  std::string problem_;
  pid_t pid_ = -1;
};
