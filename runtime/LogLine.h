#pragma once

#include <string>

#include "host/ScriptRuntime.h"

// How the application writes one line of the runtime log: "[level] message". Only the
// format "%@" is expanded with its argument; any other format is written as it stands,
// never interpreted.
inline std::string LogLine(LogLevel level, const char* format, const std::string& argument) {
  const char* name = "log";
  switch (level) {
    case LogLevel::Trace:
      name = "trace";
      break;
    case LogLevel::Info:
      name = "info";
      break;
    case LogLevel::Warning:
      name = "warning";
      break;
    case LogLevel::Error:
      name = "error";
      break;
  }
  const std::string text = std::string(format) == "%@" ? argument : std::string(format);
  return std::string("[") + name + "] " + text;
}
