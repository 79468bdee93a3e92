#pragma once

// What the limits benchmarks share: the component on the real engine as the application runs
// it (the application's run loop, a script runtime), the process's own processor time and
// peak memory, and the figures each benchmark prints against its target at the end.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

using BenchClock = std::chrono::steady_clock;

inline double secondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Processor time (user and system) the whole process has used so far, in seconds.
inline double processorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in MiB ("VmHWM": the peak resident size since the last
// resetPeakMemory, "VmRSS": the resident size now); -1 when it cannot be read.
inline double statusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  return -1;
}

// The peak resident size starts again from the resident size now (Linux's clear_refs), so
// that each case's peak is its own.
inline void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// One printed figure: what was measured, its value, the target and whether it was met.
struct LimitFigure {
  std::string what;
  std::string value;
  std::string target;
  bool met = false;
};

inline std::vector<LimitFigure>& limitFigures() {
  static std::vector<LimitFigure> figures;
  return figures;
}

inline void keepFigure(std::string what, std::string value, std::string target, bool met) {
  limitFigures().push_back({std::move(what), std::move(value), std::move(target), met});
}

inline std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The component on the real engine, run by the application's loop on this thread: elements
// are made, given properties and heard as the script does.
class LimitsStack {
 public:
  LimitsStack() : engine_(RealEngine::install(RealEngineSettings{})) {
    loop.runUntil([&] { return engine_->spareCore() != nullptr; }, std::chrono::seconds(10));
  }
  ~LimitsStack() {
    runtime.reset();
    engine_.reset();
    MediaEngine::setCurrent(nullptr);
  }
  LimitsStack(const LimitsStack&) = delete;
  LimitsStack& operator=(const LimitsStack&) = delete;

  // A new video element listening to `events`.
  ViewTag element(const std::vector<std::string>& events) {
    const ViewTag tag = runtime->createView();
    for (const auto& name : events) runtime->listen(tag, name);
    return tag;
  }

  // The first event of `tag` among `names`, or null.
  const TestRuntime::Event* heard(ViewTag tag, const std::vector<std::string>& names) const {
    for (const auto& event : runtime->events()) {
      if (event.tag == tag && std::find(names.begin(), names.end(), event.name) != names.end()) {
        return &event;
      }
    }
    return nullptr;
  }

  // Runs the loop until `tag` hears one of `names` or `timeout` passes.
  const TestRuntime::Event* waitFor(ViewTag tag, const std::vector<std::string>& names,
                                    std::chrono::seconds timeout) {
    loop.runUntil([&] { return heard(tag, names) != nullptr; }, timeout);
    return heard(tag, names);
  }

  // Runs the loop for `duration`, whatever comes.
  void runFor(std::chrono::milliseconds duration) {
    loop.runUntil([] { return false; }, duration);
  }

  // The element goes, and what it started winds down.
  void remove(ViewTag tag) {
    runtime->removeView(tag);
    runFor(std::chrono::milliseconds(200));
  }

  ApplicationRunLoop loop;
  TemporaryHome home;

 private:
  std::shared_ptr<RealEngine> engine_;

 public:
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
};

// The error an onVideoError event carries, as a line ("code: description (reason)").
inline std::string errorLine(const TestRuntime::Event& event) {
  const Value& error = event.body.contains("error") ? event.body.at("error") : event.body;
  std::string line;
  if (error.contains("code")) line += error.at("code").dump() + ": ";
  if (error.contains("localizedDescription") && error.at("localizedDescription").is_string()) {
    line += error.at("localizedDescription").get<std::string>();
  }
  if (error.contains("localizedFailureReason") && error.at("localizedFailureReason").is_string()) {
    line += " (" + error.at("localizedFailureReason").get<std::string>() + ")";
  }
  return line;
}

// Hands the connection benchmark's attacker its orders; made at the very start of main (see
// ConnectionHolder.h).
class ConnectionHolder;
ConnectionHolder& connectionHolder();
