#include "platform/engine/real/mpv/MpvAccessLog.h"

#include <gtest/gtest.h>

namespace {

// One entry at the start, with the chosen variant's rate, else the reader's, else unknown;
// observed is the layer's measure, else the indicated rate.
TEST(MpvAccessLogTest, TheFirstEntryComesWithTheFirstFrame) {
  struct Case {
    const char* name;
    double readerBefore;  // mpv's reader variant told before the start (0: none)
    double chosen;
    double observed;
    double indicatedBitrate;
    double observedBitrate;
  };
  const Case cases[] = {
      {"chosen variant, measured", 500000, 800000, 1200000, 800000, 1200000},
      {"reader's variant, nothing measured", 500000, 0, 0, 500000, 500000},
      {"no variant, measured", 0, 0, 900000, -1, 900000},
      {"nothing known", 0, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MpvAccessLog log;
    // Before the start, nothing is logged.
    EXPECT_FALSE(log.readerVariant(c.readerBefore, false, c.observed).has_value());
    EXPECT_FALSE(log.variantChosen(c.chosen, c.observed).has_value());
    const auto entry = log.playbackStarted(c.chosen, c.observed);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->indicatedBitrate, c.indicatedBitrate);
    EXPECT_EQ(entry->observedBitrate, c.observedBitrate);
    EXPECT_TRUE(log.started());
    EXPECT_FALSE(log.playbackStarted(c.chosen, c.observed).has_value());
  }
}

// After the start: the item's own choice is logged as it switches; mpv's reader variant only
// when the item chooses none, and only when it changed.
TEST(MpvAccessLogTest, EachVariantChangeIsAnEntry) {
  MpvAccessLog log;
  log.playbackStarted(0, 0);
  auto entry = log.readerVariant(600000, false, 0);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->indicatedBitrate, 600000);
  EXPECT_FALSE(log.readerVariant(600000, false, 0).has_value());
  EXPECT_FALSE(log.readerVariant(0, false, 0).has_value());
  EXPECT_FALSE(log.readerVariant(300000, true, 0).has_value());
  entry = log.variantChosen(300000, 450000);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->indicatedBitrate, 300000);
  EXPECT_EQ(entry->observedBitrate, 450000);
}

}  // namespace
