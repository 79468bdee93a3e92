/*
 * Checks playback by AVPlayer and AVPlayerItem on a simulated engine: the clock moves when a test
 * advances the loop, so positions and event orders can be compared exactly. A test registers media
 * under kClip, makes an item and a player, acts on them and runs the loop. Recorder turns property
 * changes and notifications into one list of strings in the order they were heard, and take()
 * empties it between steps. Most tests begin with readyPlayer, which also sets the fixture's item;
 * those that look at loading itself attach the item by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

const std::string kClip = "https://media.example/clip.mp4";

// Gives the status the short word used in the recorded lines. The return after the switch answers
// for a value outside the three named ones.
std::string name(AVPlayerTimeControlStatus status) {
  switch (status) {
    case AVPlayerTimeControlStatusPaused:
      return "paused";
    case AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate:
      return "waiting";
    case AVPlayerTimeControlStatusPlaying:
      return "playing";
  }
  return "?";
}

// Records, in order, what the component would hear from a player and its item.
class Recorder {
 public:
  // Rates are logged times ten and cut to a whole number, so 1.0 reads "rate 10" and 0.5 would
  // read "rate 5". Rate and status go into the same log, which lets a test check which of the two
  // changed first. Changes made before this call are not recorded.
  void watch(const std::shared_ptr<AVPlayer>& player) {
    handles_.push_back(player->rate.observe(ObservingOptions::New, [this](const auto& c) {
      log.push_back("rate " + std::to_string(static_cast<int>(*c.newValue * 10)));
    }));
    handles_.push_back(player->timeControlStatus.observe(
        ObservingOptions::New,
        [this](const auto& c) { log.push_back("tcs " + name(*c.newValue)); }));
  }
  // Adds the item's properties and notifications to the same log. It can be called for a player
  // and an item in either order, and again for a further item, whose lines then follow in the same
  // list.
  void watch(const std::shared_ptr<AVPlayerItem>& item) {
    handles_.push_back(item->status.observe(ObservingOptions::New, [this](const auto& c) {
      log.push_back("status " + std::to_string(*c.newValue));
    }));
    handles_.push_back(
        item->playbackBufferEmpty.observe(ObservingOptions::New, [this](const auto& c) {
          log.push_back(std::string("empty ") + (*c.newValue ? "1" : "0"));
        }));
    handles_.push_back(
        item->playbackLikelyToKeepUp.observe(ObservingOptions::New, [this](const auto& c) {
          log.push_back(std::string("keepup ") + (*c.newValue ? "1" : "0"));
        }));
    // The list holds the addresses of the name constants, and each notification is logged under
    // its own name. Registering with the item as the object limits the lines to that item, so
    // other items in the process do not show up.
    for (const auto* note :
         {&AVPlayerItemDidPlayToEndTimeNotification, &AVPlayerItemPlaybackStalledNotification,
          &AVPlayerItemFailedToPlayToEndTimeNotification,
          &AVPlayerItemNewAccessLogEntryNotification}) {
      NotificationCenter::defaultCenter().addObserver(
          this, *note, item, [this](const Notification& n) { log.push_back(n.name); });
    }
  }
  // The handles below belong to this object, but the notification center holds callbacks that
  // capture this, so they have to be taken out by hand before the log goes away.
  ~Recorder() { NotificationCenter::defaultCenter().removeObserver(this); }

  // Hands over the lines so far and leaves the log empty, so the next check sees just what came
  // after this one. A test that expects silence compares the result with an empty list.
  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;

 private:
  // Declared after log and therefore destroyed before it: the handles go first, then the vector
  // their callbacks write to.
  std::vector<ObservationHandle> handles_;
};

class AVPlayerTest : public SimEngineFixture {
 protected:
  // A player with the clip loaded and ready, paused at zero.
  std::shared_ptr<AVPlayer> readyPlayer(SimMedia media) {
    // Registering the clip again replaces what an earlier call registered, and item then points to
    // a new item, so a test can call this once per case in a loop. Observers on the earlier item
    // stay as they are.
    engine->add(kClip, std::move(media));
    item = itemFor(kClip);
    auto player = AVPlayer::playerWithPlayerItem(item);
    loop.runUntilIdle();
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns one. The test goes on after a failure here.
    EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    return player;
  }

  std::shared_ptr<AVPlayerItem> item;
  Recorder recorder;
};

// Player and item are watched before they meet, so the log shows the whole start: play() without a
// loaded item gives the rate and then waiting, and the rest follows when the load delay of 100 ms
// ends.
TEST_F(AVPlayerTest, PlaysToTheEndPostsTheNotificationAndPauses) {
  engine->add(kClip, SimMedia().duration(2).video(1280, 720).loadDelay(100ms));
  item = itemFor(kClip);
  auto player = AVPlayer::player();
  recorder.watch(player);
  recorder.watch(item);
  player->replaceCurrentItemWithPlayerItem(item);
  player->play();
  loop.advance(100ms);
  // The item must be ready and its buffer filled before the player reports playing. A component
  // that waits for these signals in turn depends on that order.
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"rate 10", "tcs waiting", "status 1",
                                                       "empty 0", "keepup 1", "tcs playing"}));
  EXPECT_EQ(item->duration.get(), CMTimeMake(2, 1));
  EXPECT_EQ(item->presentationSize.get(), CGSizeMake(1280, 720));
  EXPECT_TRUE(player->readyForDisplay.get());

  // Playback began at the 100 ms mark, so after another 1500 ms the position is exactly 1.5 s.
  // Steady playback changes no property and must log nothing.
  loop.advance(1500ms);
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), 1.5);
  EXPECT_TRUE(recorder.take().empty());

  loop.advance(1s);
  // The rate drops and the player is paused before the notification goes out, so a listener of the
  // end already finds a paused player. The position is the end itself, although the clock ran half
  // a second further.
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"rate 0", "tcs paused",
                                                       AVPlayerItemDidPlayToEndTimeNotification}));
  EXPECT_EQ(player->currentTime(), CMTimeMake(2, 1));
}

// With the action None the log has no "rate 0" and no "tcs paused": the player still counts as
// playing while its position rests at the end. That is why the seek below starts playback again
// without another play().
TEST_F(AVPlayerTest, WithNoActionAtItemEndTheRateStaysAndTimeStopsAtTheEnd) {
  auto player = readyPlayer(SimMedia().duration(1));
  player->setActionAtItemEnd(AVPlayerActionAtItemEndNone);
  recorder.watch(player);
  recorder.watch(item);
  player->play();
  loop.advance(3s);
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"rate 10", "tcs playing",
                                                       AVPlayerItemDidPlayToEndTimeNotification}));
  EXPECT_EQ(player->currentTime(), CMTimeMake(1, 1));
  // Seeking back to the start plays the item again to its end.
  player->seekToTime(kCMTimeZero);
  loop.advance(1s);
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification}));
}

// A player that seeks back to the start at every end of an empty window (or at a rate that
// plays the item in no time) loops, but on the clock: each pass takes a millisecond.
TEST_F(AVPlayerTest, PlayingToAnEndTakesAtLeastAMillisecond) {
  struct Case {
    CMTime end;
    float rate;
  };
  // An infinite rate covers the second of media in no time at all, and 1e9 in a nanosecond. The
  // zero end time gives an empty window at normal speed. With the invalid end time the media's own
  // end applies.
  const float infinite = std::numeric_limits<float>::infinity();
  for (const Case& c :
       {Case{kCMTimeZero, 1.0F}, Case{kCMTimeInvalid, 1e9F}, Case{kCMTimeInvalid, infinite}}) {
    auto player = readyPlayer(SimMedia().duration(1));
    player->setActionAtItemEnd(AVPlayerActionAtItemEndNone);
    item->setForwardPlaybackEndTime(c.end);
    int ends = 0;
    NotificationCenter::defaultCenter().addObserver(this, AVPlayerItemDidPlayToEndTimeNotification,
                                                    item, [&](const Notification&) {
                                                      ++ends;
                                                      // Seeking from inside the notification starts the
                                                      // next pass. Passes that took no time would repeat
                                                      // at one instant of the clock, and advance would not
                                                      // get beyond it.
                                                      player->seekToTime(kCMTimeZero);
                                                    });
    player->setRate(c.rate);
    loop.advance(10ms);
    // Ten milliseconds at one millisecond per pass give ten ends, whatever made the pass short.
    EXPECT_EQ(ends, 10) << c.rate;
    // The callback refers to the player and the counter of this pass, so it has to go before they
    // leave scope.
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

TEST_F(AVPlayerTest, TimeAdvancesAtTheRateAndHoldsWhilePaused) {
  auto player = readyPlayer(SimMedia().duration(100));
  struct Step {
    float rate;
    std::chrono::milliseconds wait;
    double position;
  };
  // Each position builds on the one before: 1 s at rate 1 gives 1, half a second at 2 gives 2, the
  // pause holds it, 2 s at 0.5 give 3, and 1 s backwards gives 2. The last step would lead to -3
  // and stops at the start, 0.
  const Step steps[] = {{1.0F, 1000ms, 1.0}, {2.0F, 500ms, 2.0},   {0.0F, 5000ms, 2.0},
                        {0.5F, 2000ms, 3.0}, {-1.0F, 1000ms, 2.0}, {-1.0F, 5000ms, 0.0}};
  for (const auto& step : steps) {
    player->setRate(step.rate);
    loop.advance(step.wait);
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), step.position) << "rate " << step.rate;
  }
}

TEST_F(AVPlayerTest, TimeControlStatusFollowsRateItemAndBuffer) {
  engine->add(kClip, SimMedia().duration(10).loadDelay(50ms));
  auto player = AVPlayer::player();
  recorder.watch(player);
  player->play();  // no item: waits
  item = itemFor(kClip);
  player->replaceCurrentItemWithPlayerItem(item);  // not ready: still waiting
  loop.advance(50ms);                              // ready: plays
  engine->stall(item);                             // buffer empty: waits
  engine->resume(item);                            // plays again
  player->setAutomaticallyWaitsToMinimizeStalling(false);
  // This stall is not resumed, so the buffer stays empty for the rest of the test. The steps that
  // follow depend on it.
  engine->stall(item);  // no waiting: stays playing
  player->pause();
  player->playImmediatelyAtRate(1.0F);
  player->setAutomaticallyWaitsToMinimizeStalling(true);  // rate set immediately: no wait
  player->setRate(1.0F);                                  // the override ends
  // Taking the item away leaves rate and status as they are: a player with a rate and no item
  // waits, just as at the start, so no line is added.
  player->replaceCurrentItemWithPlayerItem(nullptr);
  // Steps that change nothing leave no line. After the pause, playing immediately goes straight to
  // playing in spite of the empty buffer. The last "tcs waiting" comes from setRate, which ends
  // that override.
  EXPECT_EQ(recorder.take(),
            (std::vector<std::string>{"rate 10", "tcs waiting", "tcs playing", "tcs waiting",
                                      "tcs playing", "rate 0", "tcs paused", "rate 10",
                                      "tcs playing", "rate 10", "tcs waiting"}));
}

// Observers are told of every assignment, also of one that sets the same value again: two calls of
// play() give two entries. Code that reacts to the rate must cope with repeats.
TEST_F(AVPlayerTest, RateAndVolumeNotifyOnEveryAssignment) {
  auto player = readyPlayer(SimMedia().duration(10));
  std::vector<float> rates;
  std::vector<float> volumes;
  auto r = player->rate.observe(ObservingOptions::New,
                                [&](const auto& c) { rates.push_back(*c.newValue); });
  auto v = player->volume.observe(ObservingOptions::New,
                                  [&](const auto& c) { volumes.push_back(*c.newValue); });
  player->play();
  player->play();
  player->setVolume(0.4F);
  player->setVolume(0.4F);
  // Volumes above 1 are cut to 1, and observers receive the cut value, not the 3.0 that was
  // passed.
  player->setVolume(3.0F);
  EXPECT_EQ(rates, (std::vector<float>{1.0F, 1.0F}));
  EXPECT_EQ(volumes, (std::vector<float>{0.4F, 0.4F, 1.0F}));
  player->setMuted(true);
  // Muting takes effect in the volume the engine plays at, which is 0 although the last volume set
  // was 1.0.
  EXPECT_EQ(engine->playbackVolume(item), 0.0F);
}

// The clock runs for 7 s in all, but the 5 s of the stall do not count, so the position ends at 2.
// The player waits during the stall and goes on by itself after it, without another play().
TEST_F(AVPlayerTest, StallStopsTimeUntilResumed) {
  auto player = readyPlayer(SimMedia().duration(10));
  recorder.watch(item);
  player->play();
  loop.advance(1s);
  engine->stall(item);
  loop.advance(5s);
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), 1.0);
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);
  engine->resume(item);
  loop.advance(1s);
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), 2.0);
  // The buffer properties change before the stall notification goes out. There are no rate or
  // status lines because just the item is watched here.
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{"empty 1", "keepup 0",
                                                       AVPlayerItemPlaybackStalledNotification,
                                                       "empty 0", "keepup 1"}));
}

// A seek to target that may land up to before seconds earlier or after seconds later, and the
// position it must reach. All values are in seconds.
struct ToleranceCase {
  double target;
  double before;
  double after;
  double landed;
};

// AVPlayerTest is a plain fixture, so the parameter comes in through the second base. The tests of
// AVPlayerTest itself stay without parameters.
class SeekTolerance : public AVPlayerTest, public testing::WithParamInterface<ToleranceCase> {};

TEST_P(SeekTolerance, LandsOnAKeyframeWithinTheTolerances) {
  auto player = readyPlayer(SimMedia().duration(30).keyframeInterval(2));
  const auto& c = GetParam();
  std::vector<bool> finished;
  // A timescale of 1000 holds the half seconds of the cases without rounding, for example 1.5 s as
  // 1500/1000.
  player->seekToTime(CMTimeMakeWithSeconds(c.target, 1000), CMTimeMakeWithSeconds(c.before, 1000),
                     CMTimeMakeWithSeconds(c.after, 1000),
                     [&](bool done) { finished.push_back(done); });
  loop.runUntilIdle();
  // The vector shows a completion that runs twice as well as one that reports false, which a
  // single flag might hide.
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landed);
  // The engine must have received one seek and recorded the same landing point that the player
  // reports.
  ASSERT_EQ(engine->seeks().size(), 1U);
  EXPECT_DOUBLE_EQ(seconds(engine->seeks()[0].landed), c.landed);
}

// Keyframes lie at 0, 2, 4, 6 and so on. From 5 with 1.5 s either way both 4 and 6 are in reach,
// and the earlier one is taken. With 0.5 before and 1.5 after just 6 is left. With 0.5 either way
// there is none, and the seek lands on the target itself, as it does with no tolerance.
INSTANTIATE_TEST_SUITE_P(Cases, SeekTolerance,
                         testing::Values(ToleranceCase{5, 0, 0, 5}, ToleranceCase{5, 1.5, 1.5, 4},
                                         ToleranceCase{5, 0.5, 1.5, 6},
                                         ToleranceCase{5, 0.5, 0.5, 5}, ToleranceCase{6, 1, 1, 6},
                                         // Outside the media: clamped to its ends.
                                         ToleranceCase{-3, 0, 0, 0}, ToleranceCase{45, 0, 0, 30}));

// Two encodings joined at 3 s (an HLS discontinuity): playback runs on across the join to a
// normal end, and the second encoding's keyframes count from the join.
TEST_F(AVPlayerTest, ADiscontinuityPlaysThroughAndKeyframesStartAgainAtIt) {
  auto player = readyPlayer(SimMedia().duration(6).keyframeInterval(2).discontinuity(3));
  recorder.watch(item);
  player->play();
  std::vector<double> positions;
  // Reads the position before each second passes. The seventh pass reads 6, the end, and its
  // advance gives a late failure time to show up in the log.
  for (int tick = 0; tick < 7; ++tick) {
    positions.push_back(seconds(player->currentTime()));
    loop.advance(1s);
  }
  EXPECT_EQ(positions, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  const auto events = recorder.take();
  EXPECT_NE(std::find(events.begin(), events.end(), AVPlayerItemDidPlayToEndTimeNotification),
            events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), AVPlayerItemFailedToPlayToEndTimeNotification),
            events.end());
  // Keyframes at 0, 2, then 3 (the join) and 5.
  const struct {
    double target, before, after, landed;
  } seeks[] = {{2.6, 1, 1, 2}, {2.6, 0, 1, 3}, {4.5, 2, 0, 3}, {4.5, 0, 1, 5}};
  // The window 1.6 to 3.6 holds 2 and 3, and the earlier one wins although 3 is nearer to 2.6. For
  // 4.5 the results 3 and 5 prove the restart: keyframes counted from 0 would lie at 4 and 6. The
  // player paused at its end, so positions hold still between the seeks.
  for (const auto& c : seeks) {
    player->seekToTime(CMTimeMakeWithSeconds(c.target, 1000), CMTimeMakeWithSeconds(c.before, 1000),
                       CMTimeMakeWithSeconds(c.after, 1000), [](bool) {});
    loop.runUntilIdle();
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landed) << c.target;
  }
}

// Each seek takes 200 ms, and the second comes halfway through the first. The player reports the
// new target at once, before the seek is done, so a position alone does not tell whether a seek
// has finished.
TEST_F(AVPlayerTest, AnInterruptedSeekCompletesWithFalse) {
  auto player = readyPlayer(SimMedia().duration(30).seekDelay(200ms));
  std::vector<std::string> log;
  player->seekToTime(CMTimeMake(5, 1), [&](bool f) { log.push_back(f ? "5 true" : "5 false"); });
  loop.advance(100ms);
  player->seekToTime(CMTimeMake(8, 1), [&](bool f) { log.push_back(f ? "8 true" : "8 false"); });
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), 8.0);
  loop.advance(100ms);
  // At 200 ms the first seek would have been due, but it has been given up and reports false. The
  // second started at 100 ms and is still under way until 300 ms.
  EXPECT_EQ(log, (std::vector<std::string>{"5 false"}));
  loop.advance(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"5 false", "8 true"}));

  // An item change interrupts a pending seek too, and the new item starts at zero.
  player->seekToTime(CMTimeMake(9, 1), [&](bool f) { log.push_back(f ? "9 true" : "9 false"); });
  // Same URL, but a different item, which is what counts for the interruption. The full second
  // after the change would bring out a late "9 true", which would then be the last line.
  auto second = itemFor(kClip);
  player->replaceCurrentItemWithPlayerItem(second);
  loop.advance(1s);
  EXPECT_EQ(log.back(), "9 false");
  EXPECT_EQ(player->currentTime(), kCMTimeZero);
}

TEST_F(AVPlayerTest, SeekWithoutAnItemCompletesWithFalse) {
  auto player = AVPlayer::player();
  std::vector<bool> finished;
  player->seekToTime(CMTimeMake(1, 1), [&](bool f) { finished.push_back(f); });
  EXPECT_TRUE(finished.empty());  // never inside the call
  loop.runUntilIdle();
  EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(AVPlayerTest, PeriodicTimeObserverFiresWhilePlayingAndStopsWhenRemoved) {
  auto player = readyPlayer(SimMedia().duration(100));
  std::vector<double> times;
  // The observer can be added while the player is paused. The interval counts in item time, not in
  // clock time, so a paused player gives no calls however long the loop runs.
  auto token =
      player->addPeriodicTimeObserverForInterval(CMTimeMakeWithSeconds(0.25, 1000000000), nullptr,
                                                 [&](CMTime t) { times.push_back(seconds(t)); });
  ASSERT_NE(token, nullptr);
  EXPECT_DOUBLE_EQ(seconds(token->interval()), 0.25);
  loop.advance(1s);  // paused: nothing
  EXPECT_TRUE(times.empty());
  player->play();
  loop.advance(1s);
  EXPECT_EQ(times, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
  player->setRate(2.0F);  // item time: every 125 ms of the clock
  // At rate 2 a quarter second of the item takes 125 ms, so 250 ms of the clock add two calls, at
  // 1.25 and 1.5. Quarters are exact in binary, which allows comparing the doubles directly.
  loop.advance(250ms);
  EXPECT_EQ(times, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.25, 1.5}));
  player->removeTimeObserver(token);
  EXPECT_EQ(player->timeObserverCount(), 0U);
  loop.advance(2s);
  // Two more seconds at rate 2 would have passed 16 further marks. The count stays at 6 because
  // the token was removed.
  EXPECT_EQ(times.size(), 6U);
}

TEST_F(AVPlayerTest, PeriodicTimeObserverRemovedFromItsOwnCallbackNeverRunsAgain) {
  auto player = readyPlayer(SimMedia().duration(100));
  int calls = 0;
  // Declared ahead of the call so that the callback can capture it by reference: it receives its
  // value when the add function returns, and the callback needs it first when playback runs.
  AVPlayerTimeObserverToken token;
  token = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 2), [&](CMTime) {
    ++calls;
    player->removeTimeObserver(token);
  });
  player->play();
  loop.advance(3s);
  // Half-second marks over 3 s would give six calls. The first removes its own observer while it
  // runs, and that must neither disturb the running callback nor let another follow.
  EXPECT_EQ(calls, 1);
}

TEST_F(AVPlayerTest, PeriodicTimeObserverAtAHugeRateFiresAtMostOnceAMillisecond) {
  // Live media has no end that would stop playback, so the position can keep running at this rate.
  auto player = readyPlayer(SimMedia().live());
  int calls = 0;
  auto token = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 4), nullptr,
                                                          [&](CMTime) { ++calls; });
  ASSERT_NE(token, nullptr);
  player->setRate(1e9F);
  loop.advance(10ms);
  // One millisecond at this rate covers a million seconds of the item and so four million marks.
  // They are merged into one call per millisecond, which keeps the loop from drowning in
  // callbacks.
  EXPECT_EQ(calls, 10);
}

TEST_F(AVPlayerTest, LiveMediaAtAnInfiniteRateKeepsAPosition) {
  auto player = readyPlayer(SimMedia().live());
  player->setRate(std::numeric_limits<float>::infinity());
  // No time has passed yet, and infinity times zero is not a number. A position that is not a
  // number fails the comparison with 0.0, so this checks the very first moment too.
  loop.runUntilIdle();
  EXPECT_GE(seconds(player->currentTime()), 0.0);
  loop.advance(5ms);
  EXPECT_GT(seconds(player->currentTime()), 1e9);
}

TEST_F(AVPlayerTest, PeriodicTimeObserverRejectsIntervalsThatAreNotPositive) {
  auto player = AVPlayer::player();
  for (CMTime interval : {kCMTimeZero, CMTimeMake(-1, 1), kCMTimeInvalid, kCMTimeIndefinite}) {
    // A refused interval gives a null token and leaves no observer behind, so callers must check
    // the token before they use it. Neither an item nor running media is needed for the answer.
    EXPECT_EQ(player->addPeriodicTimeObserverForInterval(interval, nullptr, [](CMTime) {}), nullptr)
        << interval;
  }
  EXPECT_EQ(player->timeObserverCount(), 0U);
}

TEST_F(AVPlayerTest, FailedLoadFailsTheItemWithTheError) {
  engine->add(kClip, SimMedia().failWith(-11828, "Cannot Open"));
  item = itemFor(kClip);
  auto player = AVPlayer::playerWithPlayerItem(item);
  player->play();
  loop.runUntilIdle();
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_NE(item->error(), nullptr);
  EXPECT_EQ(item->error()->code, -11828);
  EXPECT_EQ(item->error()->localizedDescription, "Cannot Open");
  // The player keeps its rate and stays waiting when its item fails; it does not pause itself.
  // Whoever watches the status alone will not learn of the failure, so the item's status has to be
  // watched too.
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);

  // A URL the engine has no media for also fails the item, with an error in the URL domain.
  auto unknown = itemFor("https://media.example/missing.mp4");
  player->replaceCurrentItemWithPlayerItem(unknown);
  loop.runUntilIdle();
  EXPECT_EQ(unknown->status.get(), AVPlayerItemStatusFailed);
  EXPECT_EQ(unknown->error()->domain, "NSURLErrorDomain");
}

TEST_F(AVPlayerTest, FailureToPlayToEndCarriesTheErrorAndStopsTime) {
  auto player = readyPlayer(SimMedia().duration(10).failToPlayToEndAt(2, -11819));
  NSErrorPtr received;
  // The callback writes to a local variable, so the observer is removed before the first ASSERT
  // below, which could leave the test early.
  NotificationCenter::defaultCenter().addObserver(
      this, AVPlayerItemFailedToPlayToEndTimeNotification, item, [&](const Notification& n) {
        EXPECT_EQ(n.objectAs<AVPlayerItem>(), item);
        // The value comes back as a pointer, null when the key is absent or has another type. In
        // that case received stays null and the check after the run fails.
        if (auto* error = n.userInfoValue<NSErrorPtr>(AVPlayerItemFailedToPlayToEndTimeErrorKey)) {
          received = *error;
        }
      });
  player->play();
  loop.advance(5s);
  NotificationCenter::defaultCenter().removeObserver(this);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->code, -11819);
  // The position stays at the 2 s mark where playback failed, although the clock ran for 5 s.
  EXPECT_DOUBLE_EQ(seconds(player->currentTime()), 2.0);
}

TEST_F(AVPlayerTest, AccessLogEntriesArePostedAsPlaybackReachesThem) {
  auto player = readyPlayer(SimMedia().duration(10).accessLog(0, 1e6).accessLog(3, 2.5e6));
  recorder.watch(item);
  // Even the entry at position 0 is not there until playback starts. Before that the log itself is
  // null, not an empty list, so readers have to check it.
  EXPECT_EQ(item->accessLog(), nullptr);
  player->play();
  loop.advance(1s);
  ASSERT_NE(item->accessLog(), nullptr);
  EXPECT_EQ(item->accessLog()->events().size(), 1U);
  // The position is now 4 s and past the second entry at 3 s. Entries are added at the back, so
  // the newest bitrate is the last one.
  loop.advance(3s);
  ASSERT_EQ(item->accessLog()->events().size(), 2U);
  EXPECT_EQ(item->accessLog()->events().back().observedBitrate, 2.5e6);
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{AVPlayerItemNewAccessLogEntryNotification,
                                                       AVPlayerItemNewAccessLogEntryNotification}));
}

TEST_F(AVPlayerTest, ForwardPlaybackEndTimeEndsTheItemEarly) {
  auto player = readyPlayer(SimMedia().duration(10));
  item->setForwardPlaybackEndTime(CMTimeMake(4000, 1000));
  recorder.watch(item);
  player->play();
  loop.advance(5s);
  // 4000/1000 and 4/1 name the same moment. The item ends there with the normal notification, and
  // the remaining second of the clock moves nothing.
  EXPECT_EQ(player->currentTime(), CMTimeMake(4, 1));
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification}));
}

// The media ends first when the forward end time lies past it, as it does on the device.
TEST_F(AVPlayerTest, ForwardPlaybackEndTimePastTheMediaEndsAtTheMediasEnd) {
  auto player = readyPlayer(SimMedia().duration(3));
  item->setForwardPlaybackEndTime(CMTimeMake(8000, 1000));
  recorder.watch(item);
  player->play();
  loop.advance(3500ms);
  EXPECT_EQ(player->currentTime(), CMTimeMake(3, 1));
  EXPECT_EQ(recorder.take(), (std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification}));
  // The clock now stands at 8.5 s of playing time, beyond the forward end time of 8 s. That bound
  // must not cause a second end or move the position.
  loop.advance(5s);
  EXPECT_EQ(player->currentTime(), CMTimeMake(3, 1));
  EXPECT_EQ(recorder.take(), std::vector<std::string>{});
}

// A seek to the end bound or past it, while playing (or paused, then played, as the view
// seeks): the item lands at the end bound at once and ends there, without moving on.
TEST_F(AVPlayerTest, ASeekToOrPastTheEndLandsThereAndEnds) {
  // An empty forwardEnd leaves the media's own end at 3 s as the bound. The last case repeats the
  // one before it with the player paused during the seek.
  const struct {
    const char* name;
    std::optional<double> forwardEnd;
    double target;
    double landsAt;
    bool pausedDuringTheSeek;
  } cases[] = {
      {"to the media's end", std::nullopt, 3, 3, false},
      {"past the media's end", std::nullopt, 100, 3, false},
      {"to the forward end time", 1.5, 1.5, 1.5, false},
      {"past the forward end time", 1.5, 2.5, 1.5, false},
      {"past the forward end time, paused", 1.5, 2.5, 1.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = readyPlayer(SimMedia().duration(3).keyframeInterval(1));
    if (c.forwardEnd) item->setForwardPlaybackEndTime(CMTimeMakeWithSeconds(*c.forwardEnd, 1000));
    recorder.watch(item);
    player->play();
    loop.advance(100ms);
    if (c.pausedDuringTheSeek) player->pause();
    std::optional<bool> finished;
    // Zero tolerances ask for the exact target, so the keyframes at whole seconds do not pull the
    // landing point away from 1.5.
    player->seekToTime(CMTimeMakeWithSeconds(c.target, 1000), kCMTimeZero, kCMTimeZero,
                       [&](bool done) { finished = done; });
    loop.runUntilIdle();
    EXPECT_EQ(finished, true);
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landsAt);
    if (c.pausedDuringTheSeek) player->play();
    // Counts the end notifications since the last call, because take() empties the log. The second
    // use below therefore sees just the later ones.
    auto ends = [&] {
      const auto log = recorder.take();
      return std::count(log.begin(), log.end(), AVPlayerItemDidPlayToEndTimeNotification);
    };
    // Two milliseconds leave room for the least time an end takes, one millisecond, and are too
    // short for a real stretch of playback.
    loop.advance(2ms);
    EXPECT_EQ(ends(), 1);
    loop.advance(1s);
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landsAt);
    EXPECT_EQ(ends(), 0);
    // The recorder serves all cases, so its notification observers are taken off the item of this
    // pass before the next one is watched.
    NotificationCenter::defaultCenter().removeObserver(&recorder);
  }
}

TEST_F(AVPlayerTest, InjectedExternalPlaybackAndDisplayReadiness) {
  // With manual readiness a loaded item with video does not report ready for display by itself; it
  // waits for the engine call below.
  engine->add(kClip, SimMedia().duration(10).video(640, 480).manualReadyForDisplay());
  item = itemFor(kClip);
  auto player = AVPlayer::playerWithPlayerItem(item);
  loop.runUntilIdle();
  EXPECT_FALSE(player->readyForDisplay.get());
  std::vector<bool> ready;
  auto h = player->readyForDisplay.observe(ObservingOptions::New,
                                           [&](const auto& c) { ready.push_back(*c.newValue); });
  engine->setReadyForDisplay(player, true);
  // Taking the item away resets the readiness, which is where the false in the list comes from.
  player->replaceCurrentItemWithPlayerItem(nullptr);  // a new item is not ready yet
  EXPECT_EQ(ready, (std::vector<bool>{true, false}));
  // There is no item any more, so this flag belongs to the player and not to what it plays.
  engine->setExternalPlaybackActive(player, true);
  EXPECT_TRUE(player->isExternalPlaybackActive());
}

TEST_F(AVPlayerTest, CurrentDateFollowsThePosition) {
  // The checks use the distance from this date, so any other start would do.
  const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1767225600));
  auto player = readyPlayer(SimMedia().live().currentDate(start));
  EXPECT_TRUE(CMTIME_IS_INDEFINITE(item->duration.get()));
  player->play();
  loop.advance(90s);
  ASSERT_TRUE(item->currentDate().has_value());
  // The start date belongs to position 0, so 90 s of playback at normal speed give a date 90 s
  // later. The live media has an indefinite duration and no seekable range, so the date is read
  // from the position alone.
  EXPECT_EQ(*item->currentDate() - start, std::chrono::seconds(90));
  EXPECT_TRUE(item->seekableTimeRanges.get().empty());
}

}  // namespace
