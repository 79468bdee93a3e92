#pragma once

#include <functional>
#include <string>
#include <utility>

// The contract between the script runtime and the video component. The runtime in use
// (the application's, or the tests') implements it; the component only calls it.

// Levels of the runtime's log, lowest first.
enum class RCTLogLevel { Trace = 0, Info = 1, Warning = 2, Error = 3 };

// The runtime's log function: a level, the calling source file and line, a format and its
// one argument. The component always passes the format "%@" with the message as argument,
// so a message is never read as a format.
using RCTLogFunction = std::function<void(RCTLogLevel level, const char* file, unsigned line,
                                          const char* format, const std::string& argument)>;

namespace script_runtime_detail {
inline RCTLogFunction& logFunctionSlot() {
  static RCTLogFunction function;
  return function;
}
}  // namespace script_runtime_detail

// Installed by the runtime when it starts; tests install their own to capture the log.
inline void RCTSetLogFunction(RCTLogFunction function) {
  script_runtime_detail::logFunctionSlot() = std::move(function);
}

// Calls the runtime's log function; does nothing when no runtime has installed one.
inline void RCTRuntimeLog(RCTLogLevel level, const char* file, unsigned line, const char* format,
                          const std::string& argument) {
  if (auto& function = script_runtime_detail::logFunctionSlot()) {
    function(level, file, line, format, argument);
  }
}
