#pragma once

#include <string>

#include "host/ScriptRuntime.h"

// How the application writes one line of the runtime log: "[level] message". Only the
// format "%@" is expanded with its argument; any other format is written as it stands,
// never interpreted.
inline std::string RCTLogLine(RCTLogLevel level, const char* format, const std::string& argument) {
  const char* name = "log";
  switch (level) {
    case RCTLogLevel::Trace:
      name = "trace";
      break;
    case RCTLogLevel::Info:
      name = "info";
      break;
    case RCTLogLevel::Warning:
      name = "warning";
      break;
    case RCTLogLevel::Error:
      name = "error";
      break;
  }
  const std::string text = std::string(format) == "%@" ? argument : std::string(format);
  return std::string("[") + name + "] " + text;
}
