#include "ios/Video/Features/RCTVideoLog.h"

#include "host/ScriptRuntime.h"

namespace {
void send(RCTLogLevel level, const std::string& message, const std::string& file, unsigned line) {
  // The message is the argument, never the format.
  RCTRuntimeLog(level, file.c_str(), line, "%@", message);
}
}  // namespace

void RCTVideoLog::trace(const std::string& message, const std::string& file, unsigned line) {
  send(RCTLogLevel::Trace, message, file, line);
}

void RCTVideoLog::info(const std::string& message, const std::string& file, unsigned line) {
  send(RCTLogLevel::Info, message, file, line);
}

void RCTVideoLog::log(const std::string& message, const std::string& file, unsigned line) {
  send(RCTLogLevel::Info, message, file, line);
}

void RCTVideoLog::warn(const std::string& message, const std::string& file, unsigned line) {
  send(RCTLogLevel::Warning, message, file, line);
}

void RCTVideoLog::error(const std::string& message, const std::string& file, unsigned line) {
  send(RCTLogLevel::Error, message, file, line);
}
