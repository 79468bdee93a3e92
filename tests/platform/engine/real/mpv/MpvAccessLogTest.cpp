#include "platform/engine/real/mpv/MpvAccessLog.h"

#include <gtest/gtest.h>

namespace {

// An entry indicates the chosen variant's rate, else the reader's, else unknown; observed is
// the layer's measure, else the indicated rate.
TEST(MpvAccessLogTest, AnEntrySaysTheVariantAndWhatTheLayerMeasured) {
  struct Case {
    const char* name;
    double reader;  // mpv's reader variant told before (0: none)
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
    log.readerVariant(c.reader);
    const auto entry = log.entry(c.chosen, c.observed);
    EXPECT_EQ(entry.indicatedBitrate, c.indicatedBitrate);
    EXPECT_EQ(entry.observedBitrate, c.observedBitrate);
  }
}

// mpv's reader variant counts as a change only when it is known and differs.
TEST(MpvAccessLogTest, OnlyANewReaderVariantIsAChange) {
  MpvAccessLog log;
  EXPECT_FALSE(log.readerVariant(0));
  EXPECT_TRUE(log.readerVariant(600000));
  EXPECT_FALSE(log.readerVariant(600000));
  EXPECT_TRUE(log.readerVariant(300000));
  EXPECT_EQ(log.entry(0, 0).indicatedBitrate, 300000);
}

}  // namespace
