#pragma once

#include <string>

// The component's door to the script runtime's log. Each operation makes exactly one call
// of the runtime's log function with its level, the calling site's file and line, and the
// format "%@" with the message as its one argument, so a "%" in a message is logged as it
// stands. Nothing is buffered, counted or filtered here; a message the runtime drops is
// lost. Never log request headers, cookies or other secrets through it.
//
// Call it through the macros below, which pass the caller's own file and line.
class RCTVideoLog {
 public:
  static void trace(const std::string& message, const std::string& file, unsigned line);
  static void info(const std::string& message, const std::string& file, unsigned line);
  static void log(const std::string& message, const std::string& file, unsigned line);  // info
  static void warn(const std::string& message, const std::string& file, unsigned line);
  static void error(const std::string& message, const std::string& file, unsigned line);
};

#define RCTVideoLogTrace(message) RCTVideoLog::trace((message), __FILE__, __LINE__)
#define RCTVideoLogInfo(message) RCTVideoLog::info((message), __FILE__, __LINE__)
#define RCTVideoLogLog(message) RCTVideoLog::log((message), __FILE__, __LINE__)
#define RCTVideoLogWarn(message) RCTVideoLog::warn((message), __FILE__, __LINE__)
#define RCTVideoLogError(message) RCTVideoLog::error((message), __FILE__, __LINE__)
