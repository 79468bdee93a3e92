#include "platform/engine/real/mpv/MpvSeekState.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr CMTimeScale kScale = 1000;
using Verdict = MpvSeekState::EndVerdict;

CMTime seconds(double s) {
  return CMTimeMakeWithSeconds(s, kScale);
}

// A seek goes through mpv's reply, its seek event and its restart before it completes; a
// reply of another command, or a restart before mpv began the seek, changes nothing.
TEST(MpvSeekStateTest, ASeekLandsOnlyAfterMpvTookAndBeganIt) {
  MpvSeekState seeks;
  std::optional<bool> outcome;
  seeks.begin(4, kCMTimeZero, kCMTimeZero, [&](bool finished) { outcome = finished; });
  ASSERT_TRUE(seeks.pending());
  EXPECT_FALSE(seeks.issued());
  EXPECT_EQ(seeks.target(), 4);
  const auto command = seeks.issue(10, false);
  EXPECT_TRUE(seeks.issued());
  EXPECT_TRUE(command.exact);
  EXPECT_FALSE(command.toEnd);
  EXPECT_EQ(command.target, 4);
  EXPECT_FALSE(seeks.awaitsReply(command.id + 1));
  seeks.mpvSeeked();  // before mpv took the command: an earlier seek of its own
  EXPECT_FALSE(seeks.landed());
  ASSERT_TRUE(seeks.awaitsReply(command.id));
  seeks.acknowledged();
  EXPECT_FALSE(seeks.landed());
  seeks.mpvSeeked();
  ASSERT_TRUE(seeks.landed());
  EXPECT_TRUE(seeks.landedWithinTolerance([] { return std::optional<double>(0); }));
  auto completed = seeks.complete();
  EXPECT_FALSE(seeks.pending());
  EXPECT_FALSE(completed.toEnd);
  completed.completion(true);
  EXPECT_EQ(outcome, true);
}

// A seek with tolerance lands on a keyframe; outside its tolerances it is sent again, exact,
// under a new id (mpv's replies to the old one no longer count).
TEST(MpvSeekStateTest, AKeyframeLandingOutsideTheTolerancesGoesOnExact) {
  struct Case {
    const char* name;
    CMTime before;
    CMTime after;
    std::optional<double> landing;
    bool within;
  };
  const std::vector<Case> cases = {
      {"within before", seconds(1), seconds(1), 4.2, true},
      {"too far back", seconds(1), seconds(1), 2.5, false},
      {"too far on", seconds(0.5), seconds(0.5), 5.6, false},
      {"half a millisecond of slack", seconds(1), kCMTimeZero, 3.0 + 0.0004, true},
      {"infinite tolerance", kCMTimePositiveInfinity, kCMTimePositiveInfinity, 0, true},
      {"an invalid tolerance counts as none", kCMTimeInvalid, seconds(1), 3.5, false},
      {"position unknown", seconds(1), seconds(1), std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvSeekState seeks;
    seeks.begin(4, c.before, c.after, [](bool) {});
    const auto first = seeks.issue(0, false);
    EXPECT_FALSE(first.exact);
    seeks.acknowledged();
    seeks.mpvSeeked();
    ASSERT_TRUE(seeks.landed());
    EXPECT_EQ(seeks.landedWithinTolerance([&] { return c.landing; }), c.within);
    if (c.within) continue;
    seeks.renew(true);
    EXPECT_FALSE(seeks.landed());
    const auto again = seeks.issue(0, false);
    EXPECT_TRUE(again.exact);
    EXPECT_NE(again.id, first.id);
    EXPECT_FALSE(seeks.awaitsReply(first.id));
    EXPECT_TRUE(seeks.awaitsReply(again.id));
  }
}

// A tolerance-free seek never asks mpv where it landed.
TEST(MpvSeekStateTest, AnExactSeekDoesNotAskThePosition) {
  MpvSeekState seeks;
  seeks.begin(1, kCMTimeZero, kCMTimeZero, [](bool) {});
  seeks.issue(0, false);
  bool asked = false;
  EXPECT_TRUE(seeks.landedWithinTolerance([&] {
    asked = true;
    return std::optional<double>(9);
  }));
  EXPECT_FALSE(asked);
}

// Forward to or past the end bound, the seek goes to the bound exactly and holds the item
// there: mpv's end reports are ignored until a seek or backward play leaves, and the end
// is reported once (when it plays forward with no seek pending).
TEST(MpvSeekStateTest, ASeekToTheEndHoldsTheItemThere) {
  MpvSeekState seeks;
  seeks.begin(12, seconds(1), seconds(1), [](bool) {});
  const auto command = seeks.issue(10, false);
  EXPECT_TRUE(command.toEnd);
  EXPECT_TRUE(command.exact);
  EXPECT_EQ(command.target, 10);
  EXPECT_TRUE(seeks.heldAtEnd());
  EXPECT_FALSE(seeks.endHeldEnd());  // the seek is still pending
  EXPECT_TRUE(seeks.complete().toEnd);
  EXPECT_FALSE(seeks.eofReached(false));  // held: mpv's report is ignored
  EXPECT_TRUE(seeks.endHeldEnd());
  EXPECT_TRUE(seeks.ended());
  EXPECT_FALSE(seeks.endHeldEnd());  // once

  seeks.begin(3, kCMTimeZero, kCMTimeZero, [](bool) {});
  EXPECT_FALSE(seeks.heldAtEnd());
  EXPECT_FALSE(seeks.ended());
  EXPECT_FALSE(seeks.issue(10, false).toEnd);
  seeks.complete();

  // Backwards, the end bound does not hold.
  seeks.begin(10, kCMTimeZero, kCMTimeZero, [](bool) {});
  EXPECT_FALSE(seeks.issue(10, true).toEnd);
  seeks.complete();
  // Without a known end (live), nothing does.
  seeks.begin(1e9, kCMTimeZero, kCMTimeZero, [](bool) {});
  EXPECT_FALSE(seeks.issue(0, false).toEnd);
  EXPECT_FALSE(seeks.heldAtEnd());
}

// What mpv at its end means for the item.
TEST(MpvSeekStateTest, TheEndRule) {
  struct Case {
    const char* name;
    bool loaded = true;
    bool failed = false;
    bool backward = false;
    bool networkFailureHeld = false;
    bool readerAtEnd = true;
    double endBound = 10;
    std::optional<double> position = 10;
    Verdict verdict;
  };
  const std::vector<Case> cases = {
      {.name = "at the end", .verdict = Verdict::Ended},
      {.name = "within half a second", .position = 9.6, .verdict = Verdict::Ended},
      {.name = "not ready", .loaded = false, .verdict = Verdict::NotYet},
      {.name = "failed", .failed = true, .verdict = Verdict::NotYet},
      {.name = "backwards at the start", .backward = true, .verdict = Verdict::NotYet},
      {.name = "a segment failed", .networkFailureHeld = true, .verdict = Verdict::NetworkFailure},
      {.name = "cut short", .position = 6, .verdict = Verdict::EndedEarly},
      {.name = "cut short, reader still fetching",
       .readerAtEnd = false,
       .position = 6,
       .verdict = Verdict::NotYet},
      {.name = "position unknown", .position = std::nullopt, .verdict = Verdict::Ended},
      {.name = "no end bound", .endBound = 0, .position = 3, .verdict = Verdict::Ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvSeekState seeks;
    seeks.setReaderAtEnd(c.readerAtEnd);
    EXPECT_EQ(seeks.judgeEnd(c.loaded, c.failed, c.backward, c.networkFailureHeld, c.endBound,
                             [&] { return c.position; }),
              Verdict::NotYet);  // mpv is not at its end yet
    ASSERT_TRUE(seeks.eofReached(true));
    EXPECT_EQ(seeks.judgeEnd(c.loaded, c.failed, c.backward, c.networkFailureHeld, c.endBound,
                             [&] { return c.position; }),
              c.verdict);
    EXPECT_EQ(seeks.ended(), c.verdict == Verdict::Ended);
  }
}

// Ended once; mpv leaving its end (a seek of its own) makes the end due again.
TEST(MpvSeekStateTest, TheEndIsReportedOnceUntilMpvLeavesIt) {
  MpvSeekState seeks;
  auto position = [] { return std::optional<double>(10); };
  seeks.fileEnded();
  EXPECT_EQ(seeks.judgeEnd(true, false, false, false, 10, position), Verdict::Ended);
  EXPECT_EQ(seeks.judgeEnd(true, false, false, false, 10, position), Verdict::NotYet);
  EXPECT_TRUE(seeks.eofReached(false));
  EXPECT_FALSE(seeks.ended());
  EXPECT_TRUE(seeks.eofReached(true));
  EXPECT_EQ(seeks.judgeEnd(true, false, false, false, 10, position), Verdict::Ended);
  // The reader's end is told as it changes.
  EXPECT_FALSE(seeks.readerAtEnd(true));
  EXPECT_TRUE(seeks.readerAtEnd(false));
  EXPECT_FALSE(seeks.readerAtEnd());
}

}  // namespace
