#pragma once

#include <chrono>
#include <functional>

#include "platform/core/ApplicationRunLoop.h"

// The application's real main loop for a real-engine test: runs it until `done` holds, with
// a generous bound that only a hang reaches (the test then fails on the returned false).
inline bool runRealLoopUntil(ApplicationRunLoop& loop, const std::function<bool()>& done,
                             std::chrono::seconds bound = std::chrono::seconds(60)) {
  return loop.runUntil(done, bound);
}
