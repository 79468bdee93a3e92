/*
 * Checks where diagnostic lines go and how text is quoted for debugging. Lines from printLine and
 * NSLog are collected in separate ordered lists while a DiagnosticsCapture is in scope, and reach
 * standard output and standard error when none is. Captures nest by scope, with the innermost one
 * receiving the lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Foundation/Diagnostics.h"
#include "platform/Foundation/DiagnosticsCapture.h"

namespace {

using Lines = std::vector<std::string>;

TEST(DiagnosticsTest, CaptureCollectsEachSinkInOrderWithoutWriting) {
  DiagnosticsCapture capture;
  // The real streams are watched as well, to show that a captured line is not also written out.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  printLine("first");
  NSLog("Kavri:log one");
  printLine("");
  printLine("third");
  NSLog("Kavri:log two");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(capture.standardOutput(), (Lines{"first", "", "third"}));
  EXPECT_EQ(capture.systemLog(), (Lines{"Kavri:log one", "Kavri:log two"}));
}

TEST(DiagnosticsTest, NestedCaptureTakesOverUntilItEnds) {
  DiagnosticsCapture outer;
  printLine("a");
  {
    DiagnosticsCapture inner;
    printLine("b");
    NSLog("c");
    EXPECT_EQ(inner.standardOutput(), (Lines{"b"}));
    EXPECT_EQ(inner.systemLog(), (Lines{"c"}));
  }
  // The inner capture has ended with its block, so this line goes to the outer one again.
  printLine("d");
  EXPECT_EQ(outer.standardOutput(), (Lines{"a", "d"}));
  EXPECT_TRUE(outer.systemLog().empty());
}

TEST(DiagnosticsTest, WithoutCaptureLinesReachTheirStreams) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  printLine("to standard output");
  NSLog("to the system log");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
  const std::string log = testing::internal::GetCapturedStderr();
  // Only the end is compared, because the log line carries a prefix before the message.
  EXPECT_TRUE(log.ends_with("] to the system log\n")) << log;
  // The first newline is also the last character, so the message took exactly one line.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

TEST(DiagnosticsTest, QuotedDebugFormEscapesLikeADebugPrint) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\path", R"("C:\\path")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"\x1B[0m", R"("\u{1B}[0m")"},
      {"\x01\x1F\x7F", R"("\u{01}\u{1F}\u{7F}")"},
      {"it's caf\xC3\xA9 ~", "\"it's caf\xC3\xA9 ~\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotedDebugForm(c.text), c.expected);
  }
}

}  // namespace
