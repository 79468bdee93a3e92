/*
 * Drives the video view by properties, commands and direct setters, and checks what reaches the
 * player, the item, the audio session and the event list. Time belongs to the test loop: load
 * delays and delayed rate changes take effect only as a test runs it. Many settings made while an
 * item loads are held back, so the tests register a movie, install it, let the loop run and then
 * call applyModifiers() or the status handler in place of a readiness report. That order matters,
 * because applying too early changes nothing on the player.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Foundation/DiagnosticsCapture.h"
#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMovie = "https://media.example.com/movie.mp4";

class RCTVideoControlsTest : public VideoViewFixture {
 protected:
  // A view whose player has a ready item of a 60-second movie, with the modifiers applied
  // (playing unless `paused`).
  std::shared_ptr<AVPlayerItem> readyItem(bool paused = false) {
    // The movie is registered before the item that loads it. The loop then runs until idle because
    // modifiers applied to a loading item do not reach the player.
    engine->add(kMovie, SimMedia().duration(60).video(1280, 720).audio("en"));
    runtime->setProperty(tag, "paused", paused);
    auto item = installItem(kMovie);
    loop.runUntilIdle();
    view->applyModifiers();
    return item;
  }

  // Records every assignment of the player's rate, with the loop's time.
  void recordRates() {
    // Needs an existing player, so it is called after an item is installed. The New option is what
    // fills change.newValue, which the callback dereferences without a check.
    rateObservation_ = view->_player->rate.observe(
        ObservingOptions::New, [this](const ObservedChange<float>& change) {
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(loop.elapsed());
          // An entry is the time since recording began and the first three characters of the rate:
          // 0.5 becomes "0.500000" and then "0.5", so a rate with two decimals would lose its last
          // digit.
          rates.push_back(std::to_string(ms.count() - start_.count()) + "ms " +
                          std::to_string(*change.newValue).substr(0, 3));
        });
    // Times count from here, so entries begin at 0ms whatever loop time the setup used.
    start_ = std::chrono::duration_cast<std::chrono::milliseconds>(loop.elapsed());
  }

  std::vector<std::string> rates;

 private:
  // As a member of the derived class it is destroyed before the base fixture's members, and so
  // before the loop and view that its callback uses.
  ObservationHandle rateObservation_;
  std::chrono::milliseconds start_{0};
};

TEST_F(RCTVideoControlsTest, PlayingBeforeAnySourceOnlyConfiguresTheSession) {
  runtime->setProperty(tag, "ignoreSilentSwitch", "ignore");
  // Setting the silent switch policy configures the session by itself, so the record is cleared to
  // leave the one call that "paused" causes.
  AVAudioSession::resetForTesting();
  runtime->setProperty(tag, "paused", false);
  EXPECT_EQ(session->category(), AVAudioSessionCategoryPlayback);
  EXPECT_EQ(session->calls().size(), 1u);
  EXPECT_EQ(view->_player, nullptr);

  // Readiness needs 500 ms of loop time: at 100 ms the modifiers have no effect on the rate, and
  // after the further second they start playback.
  engine->add(kMovie, SimMedia().duration(10).video(640, 360).loadDelay(500ms));
  auto item = installItem(kMovie);
  loop.advance(100ms);
  view->applyModifiers();  // the item still loads: nothing reaches the player
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  loop.advance(1s);
  view->applyModifiers();  // as readiness does
  EXPECT_EQ(view->_player->rate.get(), 1.0F);
  EXPECT_EQ(view->_player->timeControlStatus.get(), AVPlayerTimeControlStatusPlaying);
}

TEST_F(RCTVideoControlsTest, MuteWithAndWithoutControls) {
  // Without controls, muting also takes the player's volume to 0. With controls the volume stays
  // at 0.6 and only the player's mute flag changes.
  const struct {
    bool controls;
    float volumeWhileMuted;
  } cases[] = {{false, 0.0F}, {true, 0.6F}};
  readyItem();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controls ? "controls" : "no controls");
    view->_controls = c.controls;
    runtime->setProperty(tag, "volume", 0.6);
    runtime->setProperty(tag, "muted", true);
    EXPECT_EQ(view->_player->volume.get(), c.volumeWhileMuted);
    EXPECT_TRUE(view->_player->isMuted());
    EXPECT_TRUE(view->isMuted());
    runtime->setProperty(tag, "muted", false);
    EXPECT_EQ(view->_player->volume.get(), 0.6F);
    EXPECT_FALSE(view->_player->isMuted());
  }
}

TEST_F(RCTVideoControlsTest, VolumeWhileLoadingWaitsForReadiness) {
  engine->add(kMovie, SimMedia().duration(10).video(640, 360).loadDelay(300ms));
  installItem(kMovie);
  runtime->setProperty(tag, "volume", 0.3);
  // The player still has the volume it was created with; 0.3 stays with the view until the
  // modifiers are applied after the load.
  EXPECT_EQ(view->_player->volume.get(), 1.0F);
  loop.advance(1s);
  view->applyModifiers();
  EXPECT_EQ(view->_player->volume.get(), 0.3F);
}

TEST_F(RCTVideoControlsTest, RateChangeFromAnotherRatePassesThroughOne) {
  readyItem();
  recordRates();
  runtime->setProperty(tag, "rate", 2.0);  // from 1: at once
  loop.advance(500ms);
  runtime->setProperty(tag, "rate", 0.5);  // from 2: 1 first, 0.5 a tenth of a second later
  // Stopping at 99 ms and then adding one pins the delay to exactly 100 ms: _rate is still 2
  // before that step and 0.5 after it.
  loop.advance(99ms);
  EXPECT_EQ(view->_rate, 2.0F);
  loop.advance(1ms);
  EXPECT_EQ(view->_rate, 0.5F);
  // play() sets 1 before each rate: applyModifiers starts playback, then sets the rate.
  EXPECT_EQ(rates, (std::vector<std::string>{"0ms 1.0", "0ms 2.0", "500ms 1.0", "600ms 1.0",
                                             "600ms 0.5"}));
  EXPECT_EQ(view->_player->rate.get(), 0.5F);
}

TEST_F(RCTVideoControlsTest, TwoQuickRateChangesApplyInOrder) {
  readyItem();
  runtime->setProperty(tag, "rate", 2.0);
  runtime->setProperty(tag, "rate", 0.5);
  // The change to 0.5 falls due at 100 ms. The change to 1.5, made at 50 ms, falls due at 150 ms
  // and does not cancel the first, so the checks at 100 and 150 ms see one and then the other.
  loop.advance(50ms);
  runtime->setProperty(tag, "rate", 1.5);  // _rate is still 2: a second delayed block
  loop.advance(50ms);
  EXPECT_EQ(view->_rate, 0.5F);
  loop.advance(50ms);
  EXPECT_EQ(view->_rate, 1.5F);
  EXPECT_EQ(view->_player->rate.get(), 1.5F);
}

TEST_F(RCTVideoControlsTest, RateChangeWhilePausedNeverStartsThePlayer) {
  readyItem(/*paused=*/true);
  runtime->setProperty(tag, "rate", 2.0);
  // Lets everything from the first rate change finish before recording, so the entries below
  // belong to the change from 2 to 1.5 alone.
  loop.runUntilIdle();
  recordRates();
  runtime->setProperty(tag, "rate", 1.5);
  loop.advance(1s);
  for (const auto& r : rates) EXPECT_NE(r.substr(r.find(' ') + 1), "1.5") << r;
  EXPECT_EQ(rates, (std::vector<std::string>{"100ms 0.0", "100ms 0.0"}));  // pause(), rate 0
  EXPECT_EQ(view->_player->timeControlStatus.get(), AVPlayerTimeControlStatusPaused);
  // The rate chosen during the pause was stored, and it takes effect once playback is allowed.
  runtime->setProperty(tag, "paused", false);
  EXPECT_EQ(view->_player->rate.get(), 1.5F);
}

TEST_F(RCTVideoControlsTest, SeekOfAPlayingPlayerPausesSeeksResumesAndReports) {
  runtime->listen(tag, "onVideoSeek");
  readyItem();
  loop.advance(2s);
  recordRates();
  // The arguments after the tag are the time in seconds and the tolerance in milliseconds: 10.3
  // and 50 become 10300/1000 and 50/1000.
  runtime->sendCommand("seekCmd", {tag, 10.3, 50});
  loop.runUntilIdle();
  ASSERT_EQ(engine->seeks().size(), 1u);
  EXPECT_EQ(engine->seeks()[0].requested, CMTimeMake(10300, 1000));
  EXPECT_EQ(engine->seeks()[0].toleranceBefore, CMTimeMake(50, 1000));
  EXPECT_EQ(engine->seeks()[0].toleranceAfter, CMTimeMake(50, 1000));
  // Paused for the seek, then played again at the view's rate.
  EXPECT_EQ(rates, (std::vector<std::string>{"0ms 0.0", "0ms 1.0", "0ms 1.0"}));
  // The position in the event is a 32-bit value widened to double, about 10.3000002, while
  // seekTime is the double that the command carried. Comparing both with 10.3 would fail.
  const double landed = static_cast<double>(10.3F);
  EXPECT_EQ(
      takeEvents(),
      std::vector<std::string>{line(
          "onVideoSeek", Value{{"currentTime", landed}, {"seekTime", 10.3}, {"target", tag}})});
  EXPECT_FALSE(view->_pendingSeek);
}

TEST_F(RCTVideoControlsTest, SeekOfAPausedPlayerDoesNotResumeIt) {
  runtime->listen(tag, "onVideoSeek");
  readyItem(/*paused=*/true);
  // A tolerance of 0 is used, and the rate afterwards shows that finishing the seek does not start
  // a paused player.
  runtime->sendCommand("seekCmd", {tag, 20, 0});
  loop.runUntilIdle();
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{line(
                "onVideoSeek", Value{{"currentTime", 20.0}, {"seekTime", 20.0}, {"target", tag}})});
}

TEST_F(RCTVideoControlsTest, SeekToTheCurrentTimeSendsNothingAndKeepsPlaying) {
  runtime->listen(tag, "onVideoSeek");
  // The item is made ready while paused so that its position stays at 0 during loading. Playback
  // starts just before the command, with no loop time in between, so the requested time still
  // equals the current one.
  readyItem(/*paused=*/true);
  runtime->setProperty(tag, "paused", false);
  runtime->sendCommand("seekCmd", {tag, 0, 100});  // the item is at its start
  loop.runUntilIdle();
  EXPECT_TRUE(engine->seeks().empty());
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(view->_player->rate.get(), 1.0F);
}

TEST_F(RCTVideoControlsTest, SeeksBeforeReadinessLeaveOnePendingSeek) {
  engine->add(kMovie, SimMedia().duration(60).video(640, 360).loadDelay(1s));
  installItem(kMovie);
  // There is room for one pending seek only: the second call replaces 10 with 20, and neither
  // reaches the engine.
  view->setSeek(10, 30);
  view->setSeek(20, 40);
  loop.runUntilIdle();
  EXPECT_TRUE(view->_pendingSeek);
  EXPECT_EQ(view->_pendingSeekTime, 20.0F);
  EXPECT_TRUE(engine->seeks().empty());
}

TEST_F(RCTVideoControlsTest, UnusableSeekIsRefusedWithoutTouchingAnything) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1e300 is finite as a double but exceeds the largest 32-bit float, about 3.4e38, and the view
  // keeps a pending time in 32 bits. The tolerance is checked as well as the time.
  const struct {
    const char* name;
    double time;
    double tolerance;
  } cases[] = {
      {"NaN time", nan, 0},      {"infinite time", inf, 0},      {"time beyond float", 1e300, 0},
      {"NaN tolerance", 5, nan}, {"infinite tolerance", 5, inf}, {"negative tolerance", 5, -10},
  };
  runtime->listen(tag, "onVideoSeek");
  readyItem();
  // Recording starts after the item is playing, so an empty list means that no refused seek paused
  // the player, even briefly.
  recordRates();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->setSeek(c.time, c.tolerance);
    loop.runUntilIdle();
    EXPECT_FALSE(view->_pendingSeek);
  }
  EXPECT_TRUE(rates.empty());
  EXPECT_TRUE(takeEvents().empty());
  // Before readiness a refused seek does not become the pending one either.
  engine->add("https://media.example.com/slow.mp4", SimMedia().duration(5).loadDelay(1s));
  // Swaps the ready item for one that takes a second to load, so the next seek meets a view that
  // would have to store it.
  installItem("https://media.example.com/slow.mp4");
  view->setSeek(nan, 100);
  EXPECT_FALSE(view->_pendingSeek);
  EXPECT_EQ(view->_pendingSeekTime, 0.0F);
  EXPECT_TRUE(engine->seeks().empty());
}

TEST_F(RCTVideoControlsTest, ItemAndPlayerSettingsReachThePlayerAtOnceOrWhenInstalled) {
  // No item exists yet, so the value is kept in the view and reaches the item when readyItem()
  // installs it. The later values go to the current item and player at once.
  runtime->setProperty(tag, "maxBitRate", 500000);
  EXPECT_EQ(view->_maxBitRate, 500000.0F);
  auto item = readyItem();
  EXPECT_EQ(item->preferredPeakBitRate(), 500000.0);
  runtime->setProperty(tag, "maxBitRate", 800000);
  runtime->setProperty(tag, "preferredForwardBufferDuration", 4.5);
  runtime->setProperty(tag, "automaticallyWaitsToMinimizeStalling", false);
  runtime->setProperty(tag, "allowsExternalPlayback", false);
  runtime->setProperty(tag, "preventsDisplaySleepDuringVideoPlayback", false);
  EXPECT_EQ(item->preferredPeakBitRate(), 800000.0);
  EXPECT_EQ(item->preferredForwardBufferDuration(), 4.5);
  EXPECT_FALSE(view->_player->automaticallyWaitsToMinimizeStalling());
  EXPECT_FALSE(view->_player->allowsExternalPlayback());
  EXPECT_FALSE(view->_player->preventsDisplaySleepDuringVideoPlayback());
}

TEST_F(RCTVideoControlsTest, AudioOutputConfiguresTheSessionAndDropsTheOverride) {
  using Op = AVAudioSession::Operation;
  runtime->setProperty(tag, "ignoreSilentSwitch", "ignore");
  AVAudioSession::resetForTesting();
  // The earpiece takes two session calls in a fixed order, first the category and then the removal
  // of the port override. The speaker below needs the category alone.
  runtime->setProperty(tag, "audioOutput", "earpiece");
  ASSERT_EQ(session->calls().size(), 2u);
  EXPECT_EQ(session->calls()[0].category, AVAudioSessionCategoryPlayAndRecord);
  EXPECT_EQ(session->calls()[1].operation, Op::OverrideOutputAudioPort);
  EXPECT_EQ(session->calls()[1].port, AVAudioSessionPortOverrideNone);

  AVAudioSession::resetForTesting();
  runtime->setProperty(tag, "audioOutput", "speaker");
  ASSERT_EQ(session->calls().size(), 1u);
  EXPECT_EQ(session->calls()[0].category, AVAudioSessionCategoryPlayback);

  AVAudioSession::resetForTesting();
  // Makes the next port override fail, which is the second step for the earpiece. The error is
  // printed, and the view still keeps the chosen output.
  session->failNext(Op::OverrideOutputAudioPort,
                    NSError::make("NSOSStatusErrorDomain", 561017449, "Port unavailable"));
  DiagnosticsCapture capture;
  runtime->setProperty(tag, "audioOutput", "earpiece");
  EXPECT_EQ(capture.standardOutput(), std::vector<std::string>{"Error occurred: Port unavailable"});
  EXPECT_EQ(view->_audioOutput, "earpiece");
}

TEST_F(RCTVideoControlsTest, ClearedAudioPolicyKeepsThePreviousSessionConfiguration) {
  const char* policies[] = {"ignoreSilentSwitch", "mixWithOthers"};
  for (const char* cleared : policies) {
    SCOPED_TRACE(cleared);
    // Each pass clears one policy, so both are set again on a reset session before the next is
    // tried.
    AVAudioSession::resetForTesting();
    runtime->setProperty(tag, "ignoreSilentSwitch", "ignore");
    runtime->setProperty(tag, "mixWithOthers", "duck");
    ASSERT_EQ(session->category(), AVAudioSessionCategoryPlayback);
    ASSERT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionDuckOthers);
    // With one policy cleared, the steps that otherwise configure the session must add no call at
    // all. Comparing the count also catches a call that would set the same values again.
    const auto callsBefore = session->calls().size();

    runtime->setProperty(tag, cleared, nullptr);
    runtime->setProperty(tag, "paused", false);
    runtime->setProperty(tag, "audioOutput", "speaker");
    view->applyModifiers();
    EXPECT_EQ(session->calls().size(), callsBefore);
    EXPECT_EQ(session->category(), AVAudioSessionCategoryPlayback);
    EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionDuckOthers);
  }
  // Set again, the policies configure the session as before.
  runtime->setProperty(tag, "ignoreSilentSwitch", "obey");
  runtime->setProperty(tag, "mixWithOthers", "mix");
  EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
  EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
}

TEST_F(RCTVideoControlsTest, SilentSwitchPolicyConfiguresEvenBeforeReadiness) {
  engine->add(kMovie, SimMedia().duration(10).loadDelay(1s));
  installItem(kMovie);
  // The category changes at once although the item is still loading, while the mixing option set
  // next has to wait for the modifiers.
  runtime->setProperty(tag, "ignoreSilentSwitch", "obey");
  EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
  runtime->setProperty(tag, "mixWithOthers", "mix");  // waits for the item
  EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionNone);
  loop.advance(2s);
  view->applyModifiers();
  EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
}

TEST_F(RCTVideoControlsTest, PendingSeekAndStartPositionAtReadinessWith100Ms) {
  runtime->listen(tag, "onVideoSeek");
  engine->add(kMovie, SimMedia().duration(60).video(640, 360).loadDelay(1s));
  // Both a start position and a pending seek are set, to show their order at readiness: the
  // pending seek to 42 goes first, then the start position of 20.
  view->_startPosition = 20;
  installItem(kMovie);
  view->setSeek(42, 3000);  // before readiness: its tolerance is not kept
  // Paused, so the position does not run on and the event can be compared with exactly 20.0.
  view->setPaused(true);
  loop.advance(2s);
  // Stands for the readiness report. The handler issues both stored seeks with a tolerance of 100
  // ms, clears the pending flag and sets the start position back to -1, so neither is repeated.
  view->handlePlayerItemStatusChange(view->_playerItem, {});
  loop.runUntilIdle();
  ASSERT_EQ(engine->seeks().size(), 2u);
  EXPECT_EQ(engine->seeks()[0].requested, CMTimeMake(42000, 1000));
  EXPECT_EQ(engine->seeks()[0].toleranceBefore, CMTimeMake(100, 1000));
  EXPECT_EQ(engine->seeks()[1].requested, CMTimeMake(20000, 1000));
  EXPECT_EQ(engine->seeks()[1].toleranceAfter, CMTimeMake(100, 1000));
  EXPECT_FALSE(view->_pendingSeek);
  EXPECT_EQ(view->_startPosition, -1);
  // The start position's seek overtook the pending one, which reports nothing.
  const auto events = runtime->takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].body, (Value{{"currentTime", 20.0}, {"seekTime", 20.0}, {"target", tag}}));
}

TEST_F(RCTVideoControlsTest, APendingSeekReportsTheTimeItStored) {
  runtime->listen(tag, "onVideoSeek");
  engine->add(kMovie, SimMedia().duration(60).video(640, 360).loadDelay(1s));
  installItem(kMovie);
  view->setSeek(42.3, 0);
  view->setPaused(true);
  loop.advance(2s);
  view->handlePlayerItemStatusChange(view->_playerItem, {});
  loop.runUntilIdle();
  const auto events = runtime->takeEvents();
  ASSERT_EQ(events.size(), 1u);
  // The 32-bit time, widened.
  EXPECT_EQ(events[0].body["seekTime"], static_cast<double>(42.3F));
}

}  // namespace
