/*
 * Checks that the logging operations and macros each reach the installed log function once, with
 * the right level, file, line and text. The fixture installs a recorder before a test and removes
 * it afterwards; the tests compare the recorded calls, in order, with an expected list.
 */
#include "ios/Video/Features/RCTVideoLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ScriptRuntime.h"

namespace {

struct LoggedCall {
  LogLevel level;
  std::string file;
  unsigned line;
  std::string format;
  std::string argument;

  bool operator==(const LoggedCall&) const = default;
};

class RCTVideoLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogFunction([this](LogLevel level, const char* file, unsigned line, const char* format,
                          const std::string& argument) {
      calls.push_back({level, file, line, format, argument});
    });
  }
  // The installed lambda holds a pointer to this fixture, so it must go before the fixture is
  // destroyed.
  void TearDown() override { setLogFunction(nullptr); }

  std::vector<LoggedCall> calls;
};

TEST_F(RCTVideoLogTest, EachOperationMakesOneCallAtItsLevel) {
  using Operation = void (*)(const std::string&, const std::string&, unsigned);
  struct Case {
    Operation operation;
    LogLevel level;
  };
  const std::vector<Case> cases = {
      {&RCTVideoLog::trace, LogLevel::Trace}, {&RCTVideoLog::info, LogLevel::Info},
      {&RCTVideoLog::log, LogLevel::Info},    {&RCTVideoLog::warn, LogLevel::Warning},
      {&RCTVideoLog::error, LogLevel::Error},
  };
  std::vector<LoggedCall> expected;
  unsigned line = 10;
  for (const Case& c : cases) {
    // The line rises from 10 to 14 over the five cases, so a dropped, doubled or misplaced call
    // breaks the comparison.
    c.operation("Kavri:message", "ios/Video/RCTVideo.cpp", line);
    expected.push_back({c.level, "ios/Video/RCTVideo.cpp", line, "%@", "Kavri:message"});
    ++line;
  }
  EXPECT_EQ(calls, expected);
}

TEST_F(RCTVideoLogTest, FormatDirectivesInTheMessageAreLoggedAsTheyStand) {
  // Used as a format, this text would make %s and %n read arguments that were never passed.
  RCTVideoLog::warn("%d%% of %s %@ %n", "f.cpp", 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].format, "%@");
  EXPECT_EQ(calls[0].argument, "%d%% of %s %@ %n");
}

TEST_F(RCTVideoLogTest, MacrosPassTheCallersFileAndLine) {
  // The five macro calls must stay on consecutive lines directly below, since the expected lines
  // run from first to first + 4.
  const unsigned first = __LINE__ + 1;
  RCTVideoLogTrace("t");
  RCTVideoLogInfo("i");
  RCTVideoLogLog("l");
  RCTVideoLogWarn("w");
  RCTVideoLogError(std::string("e"));
  const std::vector<LoggedCall> expected = {
      {LogLevel::Trace, __FILE__, first, "%@", "t"},
      {LogLevel::Info, __FILE__, first + 1, "%@", "i"},
      {LogLevel::Info, __FILE__, first + 2, "%@", "l"},
      {LogLevel::Warning, __FILE__, first + 3, "%@", "w"},
      {LogLevel::Error, __FILE__, first + 4, "%@", "e"},
  };
  EXPECT_EQ(calls, expected);
}

}  // namespace
