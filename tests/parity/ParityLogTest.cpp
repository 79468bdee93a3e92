/*
 * Checks the log comparison on small hand-made logs, with no engine involved. line builds one
 * marked log line; the tests join such lines into whole outputs, parse both sides and hand them to
 * compare. The first test looks at whether a difference is reported, the second at how the report
 * is laid out.
 */
#include "tests/parity/ParityLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// body goes in as it is and so must be valid JSON itself. std::to_string writes six decimals, so
// 0.3 is printed as 0.300000.
std::string line(const std::string& event, const std::string& body, double tolerance = 0.3) {
  return "@parity {\"event\":\"" + event + "\",\"tolerance\":" + std::to_string(tolerance) +
         ",\"body\":" + body + "}\n";
}

// The comparison the parity scenarios rest on: what agrees and what does not.
TEST(ParityLogTest, LogsAgreeOnlyOnTheSameEventsInOrderWithTimesWithinTolerance) {
  const std::string load = line("onVideoLoad", R"({"duration":3,"audioTracks":[{"index":0}]})");
  const std::string seek = line("onVideoSeek", R"({"currentTime":1.5,"seekTime":1.5})", 0.1);
  // The time rows sit on either side of the 0.1 tolerance: 1.58 is 0.08 from 1.5 and agrees, 1.7
  // is 0.2 away and does not. seekTime is no time key, so 1.52 against 1.5 differs although it is
  // within 0.1.
  const struct {
    const char* name;
    std::string simulated;
    std::string real;
    bool agree;
  } cases[] = {
      {"identical", load + seek, load + seek, true},
      {"other output is left out", "[info] one\n" + load + seek, load + "warning\n" + seek, true},
      {"a time within the line's tolerance", seek,
       line("onVideoSeek", R"({"currentTime":1.58,"seekTime":1.5})", 0.1), true},
      {"a time beyond it", seek, line("onVideoSeek", R"({"currentTime":1.7,"seekTime":1.5})", 0.1),
       false},
      {"a number that is not a time", seek,
       line("onVideoSeek", R"({"currentTime":1.5,"seekTime":1.52})", 0.1), false},
      {"the engine's raw time value", line("p", R"({"atValue":3000000000})"),
       line("p", R"({"atValue":2998979592})"), true},
      {"a payload that differs", load, line("onVideoLoad", R"({"duration":3,"audioTracks":[]})"),
       false},
      {"a key only one side has", load,
       line("onVideoLoad", R"({"duration":3,"audioTracks":[{"index":0}],"extra":1})"), false},
      {"another order", load + seek, seek + load, false},
      {"a missing event", load + seek, load, false},
      {"another event", seek, line("onVideoError", R"({"currentTime":1.5,"seekTime":1.5})"), false},
  };
  for (const auto& c : cases) {
    const auto difference =
        ParityLog::compare(ParityLog::parse(c.simulated), ParityLog::parse(c.real));
    EXPECT_EQ(!difference.has_value(), c.agree) << c.name << "\n" << difference.value_or("");
  }
}

TEST(ParityLogTest, ADifferenceShowsBothLogsSideBySideWithTheDifferingLineMarked) {
  const std::string load = line("onVideoLoad", R"({"duration":3})");
  const auto difference = ParityLog::compare(
      ParityLog::parse(load + line("onVideoEnd", "{}")),
      ParityLog::parse(load + line("onVideoError", R"({"error":{"code":-11800}})")));
  // Ends the test when there is no report, since the checks below dereference it.
  ASSERT_TRUE(difference);
  // An agreeing line has three spaces where a differing one has "!! ", and both sides of it are
  // still shown.
  EXPECT_NE(difference->find("   #1\n     simulated: {\"event\":\"onVideoLoad\""),
            std::string::npos)
      << *difference;
  EXPECT_NE(difference->find("!! #2\n     simulated: {\"event\":\"onVideoEnd\""), std::string::npos)
      << *difference;
  EXPECT_NE(difference->find("     real:      {\"event\":\"onVideoError\""), std::string::npos)
      << *difference;
}

}  // namespace
