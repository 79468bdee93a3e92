/*
 * Passes every message to the script runtime through one shared helper, so the operations differ
 * only in the level they choose.
 */
#include "ios/Video/Features/RCTVideoLog.h"

#include "host/ScriptRuntime.h"

namespace {
// The runtime gets a pointer into `file`, which is valid for the duration of the call.
void send(LogLevel level, const std::string& message, const std::string& file, unsigned line) {
  // The message is the argument, never the format.
  runtimeLog(level, file.c_str(), line, "%@", message);
}
}  // namespace

void RCTVideoLog::trace(const std::string& message, const std::string& file, unsigned line) {
  send(LogLevel::Trace, message, file, line);
}

void RCTVideoLog::info(const std::string& message, const std::string& file, unsigned line) {
  send(LogLevel::Info, message, file, line);
}

// Uses the same level as `info`, so the level cannot tell the two apart.
void RCTVideoLog::log(const std::string& message, const std::string& file, unsigned line) {
  send(LogLevel::Info, message, file, line);
}

void RCTVideoLog::warn(const std::string& message, const std::string& file, unsigned line) {
  send(LogLevel::Warning, message, file, line);
}

void RCTVideoLog::error(const std::string& message, const std::string& file, unsigned line) {
  send(LogLevel::Error, message, file, line);
}
