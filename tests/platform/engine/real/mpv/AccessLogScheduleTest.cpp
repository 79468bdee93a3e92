// When a network item's access log gains entries, on the test loop's virtual clock: at the
// start, at each variant change, and every interval while bytes arrive.
#include "platform/engine/real/mpv/AccessLogSchedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/TestLoop.h"

namespace {

using std::chrono::seconds;

class AccessLogScheduleTest : public testing::Test {
 protected:
  // The seconds of the loop's clock at which entries were made.
  double now() const {
    return std::chrono::duration<double>(loop.now().time_since_epoch() - start).count();
  }

  TestLoop loop;
  Duration start = loop.now().time_since_epoch();
  std::uint64_t bytes = 0;
  std::vector<double> entries;
  AccessLogSchedule schedule{[this] { return bytes; }, [this] { entries.push_back(now()); }};
};

TEST_F(AccessLogScheduleTest, EntriesComeAtTheStartAndEveryIntervalWhileBytesArrive) {
  schedule.start();
  schedule.start();  // once only
  for (int second = 1; second <= 12; ++second) {
    bytes += 1000;
    loop.advance(seconds(1));
  }
  EXPECT_EQ(entries, (std::vector<double>{0, 5, 10}));
  // The bytes of the 11th and 12th second are logged at 15; then nothing arrives: no entry
  // at 20; then bytes again: the next tick logs.
  loop.advance(seconds(10));
  EXPECT_EQ(entries, (std::vector<double>{0, 5, 10, 15}));
  bytes += 1;
  loop.advance(seconds(5));
  EXPECT_EQ(entries, (std::vector<double>{0, 5, 10, 15, 25}));
}

TEST_F(AccessLogScheduleTest, AVariantChangeLogsAtOnceAndStartsTheIntervalAgain) {
  schedule.variantChanged();  // before the start: nothing
  EXPECT_TRUE(entries.empty());
  schedule.start();
  bytes = 10;
  loop.advance(seconds(3));
  schedule.variantChanged();
  bytes = 20;
  loop.advance(seconds(4));
  EXPECT_EQ(entries, (std::vector<double>{0, 3}));
  loop.advance(seconds(1));
  EXPECT_EQ(entries, (std::vector<double>{0, 3, 8}));
  schedule.stop();
  bytes = 30;
  loop.advance(seconds(20));
  EXPECT_EQ(entries.size(), 3U);
}

}  // namespace
