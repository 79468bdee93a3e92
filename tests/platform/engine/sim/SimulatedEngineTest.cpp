#include <gtest/gtest.h>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

// The same scripted session, run twice on fresh loops, gives the same event log.
std::vector<std::string> runSession() {
  TestLoop loop;
  auto engine = SimulatedEngine::install();
  engine->add("https://media.example/a.mp4",
              SimMedia().duration(3).audio("en").loadDelay(120ms).accessLog(0, 5e5));
  engine->add("https://media.example/b.mp4", SimMedia().duration(2).seekDelay(40ms));
  std::vector<std::string> log;
  int tag = 0;
  auto a = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString("https://media.example/a.mp4"));
  auto b = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString("https://media.example/b.mp4"));
  for (const auto& item : {a, b}) {
    for (const auto* note :
         {&AVPlayerItemDidPlayToEndTimeNotification, &AVPlayerItemNewAccessLogEntryNotification}) {
      NotificationCenter::defaultCenter().addObserver(
          &tag, *note, item, [&log, name = item == a ? "a " : "b "](const Notification& n) {
            log.push_back(name + n.name);
          });
    }
  }
  auto pa = AVPlayer::playerWithPlayerItem(a);
  auto pb = AVPlayer::playerWithPlayerItem(b);
  auto ha = pa->timeControlStatus.observe(ObservingOptions::New, [&](const auto& c) {
    log.push_back("a tcs " + std::to_string(*c.newValue));
  });
  auto hb = pb->timeControlStatus.observe(ObservingOptions::New, [&](const auto& c) {
    log.push_back("b tcs " + std::to_string(*c.newValue));
  });
  pa->play();
  pb->play();
  pb->seekToTime(CMTimeMake(1, 1),
                 [&](bool f) { log.push_back(f ? "b seek true" : "b seek false"); });
  loop.advance(5s);
  NotificationCenter::defaultCenter().removeObserver(&tag);
  MediaEngine::setCurrent(nullptr);
  return log;
}

TEST(SimulatedEngineTest, TheSameSessionGivesTheSameOrderEveryRun) {
  const auto first = runSession();
  EXPECT_EQ(first, runSession());
  // b loads at once and its seek lands at 40 ms; a is ready at 120 ms; b ends at 1.04 s.
  EXPECT_EQ(first,
            (std::vector<std::string>{"a tcs 1", "b tcs 1", "b tcs 2", "b seek true", "a tcs 2",
                                      "a AVPlayerItemNewAccessLogEntry", "b tcs 0",
                                      "b AVPlayerItemDidPlayToEndTimeNotification", "a tcs 0",
                                      "a AVPlayerItemDidPlayToEndTimeNotification"}));
}

class SimulatedEngineFixtureTest : public SimEngineFixture {};

TEST_F(SimulatedEngineFixtureTest, RangesDefaultToTheWholeMediaAndCanBeInjected) {
  engine->add("https://media.example/c.mp4", SimMedia().duration(30).loadedRange(0, 12));
  auto item = itemFor("https://media.example/c.mp4");
  auto player = AVPlayer::playerWithPlayerItem(item);
  loop.runUntilIdle();
  ASSERT_EQ(item->loadedTimeRanges.get().size(), 1U);
  EXPECT_EQ(CMTimeRangeGetEnd(item->loadedTimeRanges.get()[0]), CMTimeMake(12, 1));
  ASSERT_EQ(item->seekableTimeRanges.get().size(), 1U);
  EXPECT_EQ(item->seekableTimeRanges.get()[0].duration, CMTimeMake(30, 1));
  engine->setLoadedTimeRanges(item, {CMTimeRangeMake(kCMTimeZero, CMTimeMake(20, 1))});
  EXPECT_EQ(CMTimeRangeGetEnd(item->loadedTimeRanges.get()[0]), CMTimeMake(20, 1));
  EXPECT_TRUE(item->canPlayReverse.get());
  EXPECT_TRUE(item->canStepForward.get());
}

TEST_F(SimulatedEngineFixtureTest, ItemChangeResetsThePositionToTheNewItemsStart) {
  engine->add("https://media.example/c.mp4", SimMedia().duration(30));
  auto first = itemFor("https://media.example/c.mp4");
  auto second = itemFor("https://media.example/c.mp4");
  auto player = AVPlayer::playerWithPlayerItem(first);
  player->play();
  loop.advance(4s);
  player->replaceCurrentItemWithPlayerItem(second);
  EXPECT_EQ(player->currentTime(), kCMTimeZero);
  loop.advance(2s);
  EXPECT_EQ(player->currentTime(), CMTimeMake(2, 1));
  // Put back, the first item starts over too.
  player->replaceCurrentItemWithPlayerItem(first);
  EXPECT_EQ(player->currentTime(), kCMTimeZero);
  EXPECT_EQ(engine->probeCount("https://media.example/c.mp4"), 2);
}

}  // namespace

namespace {

constexpr const char* kVariants = "https://media.example/master.m3u8";

class SimVariantTest : public SimEngineFixture {
 protected:
  SimVariantTest() {
    engine->add(kVariants, SimMedia()
                               .duration(4)
                               .variant(200000, 160, 120)
                               .variant(500000, 320, 240)
                               .variant(350000, 240, 180)
                               .audio("en"));
  }
};

// The highest variant at or under the peak bit rate, the lowest when none is, the highest
// without a limit: its size is the item's presentation size.
TEST_F(SimVariantTest, PeakBitRateChoosesTheVariant) {
  struct Case {
    double peak;
    double width;
  };
  for (const auto& [peak, width] : {Case{0, 320}, Case{500000, 320}, Case{499999, 240},
                                    Case{350000, 240}, Case{200000, 160}, Case{1, 160}}) {
    SCOPED_TRACE(peak);
    auto item = itemFor(kVariants);
    item->setPreferredPeakBitRate(peak);
    auto player = AVPlayer::playerWithPlayerItem(item);
    loop.runUntilIdle();
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(item->presentationSize.get().width, width);
  }
}

}  // namespace

namespace {

constexpr const char* kLive = "https://media.example/live.m3u8";

// A live playlist of 2 s segments holding 0-4 s when loaded; it grows a segment every 2 s and
// is complete at 10 s.
class SimLiveTest : public SimEngineFixture {
 protected:
  SimLiveTest() { engine->add(kLive, SimMedia().liveWindow(0, 4, 2, 10).video(320, 240)); }

  static double seekableEnd(const std::shared_ptr<AVPlayerItem>& item) {
    const auto& ranges = item->seekableTimeRanges.get();
    return ranges.empty() ? -1 : seconds(CMTimeRangeGetEnd(ranges.back()));
  }
};

TEST_F(SimLiveTest, TheWindowGrowsAndPlaybackWaitsAtItsEdgeUntilTheEnd) {
  auto item = itemFor(kLive);
  int ends = 0;
  NotificationCenter::defaultCenter().addObserver(this, AVPlayerItemDidPlayToEndTimeNotification,
                                                  item, [&](const Notification&) { ++ends; });
  auto player = AVPlayer::playerWithPlayerItem(item);
  loop.runUntilIdle();
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_TRUE(CMTIME_IS_INDEFINITE(item->duration.get()));
  EXPECT_EQ(seekableEnd(item), 4);

  // A seek far beyond the window lands at its edge.
  bool landed = false;
  player->seekToTime(CMTimeMake(600, 1), [&](bool finished) { landed = finished; });
  loop.runUntilIdle();
  EXPECT_TRUE(landed);
  EXPECT_EQ(seconds(player->currentTime()), 4);

  // Twice as fast as the playlist grows: playback catches up and waits for each segment.
  player->setRate(2);
  loop.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(seconds(player->currentTime()), 4);
  EXPECT_TRUE(item->playbackBufferEmpty.get());
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);

  loop.advance(std::chrono::milliseconds(1500));  // 2 s: the window reaches 6 s
  EXPECT_EQ(seekableEnd(item), 6);
  EXPECT_FALSE(item->playbackBufferEmpty.get());
  loop.advance(std::chrono::milliseconds(500));
  EXPECT_NEAR(seconds(player->currentTime()), 5, 1e-6);
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusPlaying);

  // The playlist is complete at 6 s of the clock (10 s of media): the item ends there, at
  // 7 s.
  loop.advance(std::chrono::seconds(5));
  EXPECT_EQ(seekableEnd(item), 10);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(seconds(player->currentTime()), 10);
  loop.advance(std::chrono::seconds(4));
  EXPECT_EQ(seekableEnd(item), 10);
  NotificationCenter::defaultCenter().removeObserver(this);
}

// Playback starts three segments before the live edge (or at the window's start).
TEST_F(SimLiveTest, PlaybackStartsThreeSegmentsBeforeTheEdge) {
  engine->add("https://media.example/long.m3u8", SimMedia().liveWindow(10, 30, 4));
  for (const auto& [url, start] :
       {std::pair<std::string, double>{kLive, 0}, {"https://media.example/long.m3u8", 18}}) {
    auto item = itemFor(url);
    auto player = AVPlayer::playerWithPlayerItem(item);
    loop.runUntilIdle();
    EXPECT_EQ(seconds(player->currentTime()), start) << url;
  }
}

}  // namespace
