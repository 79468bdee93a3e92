/*
 * Checks how the video view reacts to application state changes, to external playback starting in
 * the background and to audio route changes. The helpers bring the view to a known playing state,
 * move the application, drain the loop and then bring _isPlaying in line with the player, so every
 * expectation reads settled values. The table tests reuse one view for all their rows, so each row
 * first replaces the player and sets the flags it depends on. Playback is judged by the player's
 * rate, and the picture by whether the layer and the controller still hold the player.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "tests/ios/Video/PresentationFixture.h"

namespace {

class RCTVideoAppStateTest : public PresentationFixture {
 protected:
  // Playing at `rate`, as the view knows it once its reports have run.
  void startPlaying(float rate) {
    // The item comes first because the following lines use the player it brings.
    installItem();
    // The rate is set on the view as well as on the player, because the resume after an inactive
    // spell is expected to restore the view's rate, such as 1.5 and not plain 1.
    view->_rate = rate;
    view->_player->setRate(rate);
    loop.runUntilIdle();
    syncIsPlaying();
  }
  // What the time-control report keeps in _isPlaying.
  void syncIsPlaying() {
    // Without a player the result is false, which lets moveTo() run before anything has been
    // loaded.
    view->_isPlaying =
        view->_player && view->_player->timeControlStatus.get() == AVPlayerTimeControlStatusPlaying;
  }
  // A new player playing at rate 1, shown by a bare layer and by a controller outside the
  // view (as fullscreen makes one).
  void playWithLayerAndController(bool playInBackground) {
    // The old player, layer and controller are dropped first, so a row cannot pass on a picture
    // left over from the row before it.
    view->_player.reset();
    view->removePlayerLayer();
    view->removePlayerViewController();
    view->setPlayInBackground(playInBackground);
    startPlaying(1.0f);
    buildPresentation();
    // This comes after the presentation is built, so that the controller exists beside the bare
    // layer. Callers assert that both are there before using them.
    view->usePlayerViewController();
  }
  void moveTo(UIApplicationState state) {
    // transitionToState() is used here because the view acts on the notifications;
    // setApplicationState(), used elsewhere in these tests, changes the state without them.
    UIApplication::sharedApplication().transitionToState(state);
    loop.runUntilIdle();
    syncIsPlaying();
  }
};

}  // namespace

// Each row goes from active to inactive and back. Playing in the background, playing when inactive
// and external playback each suffice to keep the rate at 1.5; with none of them the rate drops to
// 0, and it returns to 1.5 only if the view was playing and nobody paused it meanwhile.
TEST_F(RCTVideoAppStateTest, LosingAndRegainingTheActiveStatePausesAndResumes) {
  struct Case {
    const char* name;
    bool playInBackground;
    bool playWhenInactive;
    bool external;
    bool playing;
    // Sets _paused between the two transitions, as a script would that pauses while the
    // application is inactive.
    bool scriptPausesWhileInactive;
    float rateWhileInactive;
    float rateAfterReturn;
  };
  const Case cases[] = {
      {"playing: paused, then resumed at the view's rate", false, false, false, true, false, 0,
       1.5f},
      {"play in background: left alone", true, false, false, true, false, 1.5f, 1.5f},
      {"play when inactive: left alone", false, true, false, true, false, 1.5f, 1.5f},
      {"external playback: left alone", false, false, true, true, false, 1.5f, 1.5f},
      {"paused view: not resumed", false, false, false, false, false, 0, 0},
      {"script paused while inactive: not resumed", false, false, false, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->_player.reset();
    // An earlier row may have left this set, and a paused view is not resumed.
    view->_paused = false;
    view->setPlayInBackground(c.playInBackground);
    view->setPlayWhenInactive(c.playWhenInactive);
    startPlaying(1.5f);
    // The paused row needs both the stopped player and the view's own flag, as the return to
    // active must find nothing to resume.
    if (!c.playing) {
      view->_player->pause();
      view->_paused = true;
      loop.runUntilIdle();
      syncIsPlaying();
    }
    // External playback belongs to a player, so it is set after startPlaying() has installed the
    // new one.
    engine->setExternalPlaybackActive(view->_player, c.external);

    moveTo(UIApplicationState::Inactive);
    EXPECT_EQ(view->_player->rate.get(), c.rateWhileInactive);
    // The field is written directly, leaving the already stopped player untouched, so the row
    // tests just the decision made on return.
    if (c.scriptPausesWhileInactive) view->_paused = true;

    moveTo(UIApplicationState::Active);
    EXPECT_EQ(view->_player->rate.get(), c.rateAfterReturn);
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
  }
}

// The pause for the inactive state makes the player report not playing; the return must
// still resume it (the view remembers that it paused).
TEST_F(RCTVideoAppStateTest, ABriefLossOfTheActiveStateDoesNotStopPlaybackForGood) {
  startPlaying(1.0f);
  moveTo(UIApplicationState::Inactive);
  // Guards the point of the test: the view must already count as not playing here, or resuming it
  // would prove nothing.
  ASSERT_FALSE(view->_isPlaying);
  moveTo(UIApplicationState::Active);
  EXPECT_EQ(view->_player->timeControlStatus.get(), AVPlayerTimeControlStatusPlaying);
  EXPECT_TRUE(view->_isPlaying);

  // Once resumed, the next return to the active state has nothing of its own to resume.
  view->_player->pause();
  // This time the pause is the script's. If the view still remembered its own earlier pause, the
  // return below would start the player again instead of leaving the rate at 0.
  view->_paused = true;
  loop.runUntilIdle();
  syncIsPlaying();
  moveTo(UIApplicationState::Inactive);
  moveTo(UIApplicationState::Active);
  EXPECT_EQ(view->_player->rate.get(), 0.0f);
}

TEST_F(RCTVideoAppStateTest, BackgroundDetachesThePictureOnlyWithPlayInBackground) {
  struct Case {
    const char* name;
    bool playInBackground;
    bool external;
    bool detached;
  };
  const Case cases[] = {
      {"play in background: picture detached, player playing", true, false, true},
      {"no play in background: paused on resign, picture kept", false, false, false},
      {"external playback: picture kept", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playWithLayerAndController(c.playInBackground);
    auto layer = view->_playerLayer;
    auto controller = view->_playerViewController;
    ASSERT_TRUE(layer && controller);
    engine->setExternalPlaybackActive(view->_player, c.external);

    moveTo(UIApplicationState::Background);
    // Comparing the null check with the flag covers both directions: detached where expected, and
    // still attached elsewhere. The layer and the controller must agree.
    EXPECT_EQ(layer->player() == nullptr, c.detached);
    EXPECT_EQ(controller->player() == nullptr, c.detached);
    // In these rows the rate depends on playInBackground alone: the first and third stay at 1,
    // while the second is already 0 from losing the active state.
    const bool keepsPlaying = c.playInBackground;
    EXPECT_EQ(view->_player->rate.get(), keepsPlaying ? 1.0f : 0.0f);

    moveTo(UIApplicationState::Active);  // through the foreground: picture back
    EXPECT_EQ(layer->player(), view->_player);
    EXPECT_EQ(controller->player(), view->_player);
    // Holds for all the rows: the two that kept playing are still at 1, and the paused one goes
    // from 0 back to 1.
    EXPECT_EQ(view->_player->rate.get(), 1.0f);
    engine->setExternalPlaybackActive(view->_player, false);
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
  }
}

// External playback that starts while the application is already in the background: without
// playInBackground the picture leaves the bare layer and the controller alike; the view keeps
// its player.
TEST_F(RCTVideoAppStateTest, ExternalPlaybackInTheBackgroundTakesThePlayerFromLayerAndController) {
  const struct {
    const char* name;
    bool playInBackground;
    UIApplicationState state;
    bool detached;
  } cases[] = {
      {"background, no play in background: both detached", false, UIApplicationState::Background,
       true},
      {"background, play in background: both kept", true, UIApplicationState::Background, false},
      {"active: both kept", false, UIApplicationState::Active, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playWithLayerAndController(c.playInBackground);
    auto layer = view->_playerLayer;
    auto controller = view->_playerViewController;
    ASSERT_TRUE(layer && controller);
    // The state changes without its notifications: only the external playback report acts,
    // as the observer delivers it.
    UIApplication::sharedApplication().setApplicationState(c.state);
    engine->setExternalPlaybackActive(view->_player, true);
    // The change holds neither an old nor a new value, so the outcome has to come from the player
    // and the application state.
    view->handleExternalPlaybackActiveChange(view->_player, ObservedChange<bool>{});
    loop.runUntilIdle();
    EXPECT_EQ(layer->player() == nullptr, c.detached);
    EXPECT_EQ(controller->player() == nullptr, c.detached);
    // Detaching takes the player from what displays it, not from the view, which must still be
    // able to control it.
    EXPECT_NE(view->_player, nullptr);
    engine->setExternalPlaybackActive(view->_player, false);
    // Lets pending reports run while the row's state still applies, before the application goes
    // back to active.
    loop.runUntilIdle();
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
  }
}

// No item is installed, so the view has no player while all three states pass. The handlers must
// neither fail, nor create a player, nor send an event.
TEST_F(RCTVideoAppStateTest, HandlersWithoutAPlayerDoNothing) {
  for (auto state :
       {UIApplicationState::Inactive, UIApplicationState::Background, UIApplicationState::Active}) {
    moveTo(state);
  }
  EXPECT_EQ(view->_player, nullptr);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(RCTVideoAppStateTest, OnlyTheOldDeviceBecomingUnavailableReachesTheScriptOncePerChange) {
  auto session = AVAudioSession::sharedInstance();
  const AVAudioSessionRouteChangeReason ignored[] = {
      AVAudioSessionRouteChangeReasonUnknown,
      AVAudioSessionRouteChangeReasonNewDeviceAvailable,
      AVAudioSessionRouteChangeReasonCategoryChange,
      AVAudioSessionRouteChangeReasonOverride,
      AVAudioSessionRouteChangeReasonWakeFromSleep,
      AVAudioSessionRouteChangeReasonNoSuitableRouteForCategory,
      AVAudioSessionRouteChangeReasonRouteConfigurationChange,
  };
  for (auto reason : ignored) session->postRouteChange(reason);
  auto& center = NotificationCenter::defaultCenter();
  // Posted by hand, without the session's helper: no reason at all, then the reason as text, then
  // as a plain integer. Each must be ignored rather than read as a reason.
  center.post(AVAudioSessionRouteChangeNotification, session, {});
  center.post(AVAudioSessionRouteChangeNotification, session,
              {{AVAudioSessionRouteChangeReasonKey, std::string("2")}});
  center.post(AVAudioSessionRouteChangeNotification, session,
              {{AVAudioSessionRouteChangeReasonKey, 2}});  // not a reason value
  EXPECT_TRUE(takeEvents().empty());

  const auto noisy = targetEvent("onVideoAudioBecomingNoisy");
  session->postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);  // no player
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{noisy}));

  startPlaying(1.0f);
  // Drops the events that loading the item produced, so the comparison below sees the route
  // changes alone.
  takeEvents();
  session->postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
  // An ignored reason between two relevant ones: three posts must give exactly two events.
  session->postRouteChange(AVAudioSessionRouteChangeReasonNewDeviceAvailable);
  session->postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
  EXPECT_EQ(view->_player->rate.get(), 1.0f);  // the script decides what to do
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{noisy, noisy}));

  runtime->removeView(tag);  // torn down: unsubscribed
  session->postRouteChange(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
  EXPECT_TRUE(takeEvents().empty());
}
