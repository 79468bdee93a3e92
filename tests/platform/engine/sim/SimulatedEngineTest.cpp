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
