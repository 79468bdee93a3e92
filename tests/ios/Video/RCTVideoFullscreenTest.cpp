/*
 * Drives a video view through its fullscreen presentations and checks the script events in order,
 * what the host controller has presented or embedded, and the view's own presentation fields. Most
 * tests start from a ready item with an inline presentation, which is either a bare player layer
 * or an embedded system controller. setFullscreen only starts a transition and running the loop
 * until idle completes it, so checks placed between the two see the state in the middle.
 * takeEvents also empties the record, so a comparison covers just what happened since the previous
 * take. Overlay frame changes, picture in picture and removal of the element are fed in through
 * the same view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ios/Video/Features/RCTPlayerObserver.h"
#include "platform/Foundation/DiagnosticsCapture.h"
#include "platform/UIKit/UIWindowScene.h"
#include "tests/ios/Video/PresentationFixture.h"

namespace {

using Lines = std::vector<std::string>;

class RCTVideoFullscreenTest : public PresentationFixture {
 protected:
  std::shared_ptr<UIViewController> host() const { return runtime->hostViewController(); }
  // The pair that one complete presentation sends, in order. Tests compare whole lists, so a
  // missing, repeated or swapped event fails as well.
  Lines presented() const {
    return {targetEvent("onVideoFullscreenPlayerWillPresent"),
            targetEvent("onVideoFullscreenPlayerDidPresent")};
  }
  Lines dismissed() const {
    return {targetEvent("onVideoFullscreenPlayerWillDismiss"),
            targetEvent("onVideoFullscreenPlayerDidDismiss")};
  }
  // A ready item with its presentation built; the readiness events are dropped.
  void loadAndBuild(bool controls) {
    installItem();
    // Written to the field before the build, because buildPresentation takes the mode from it: a
    // layer when false, an embedded controller when true.
    view->_controls = controls;
    buildPresentation();
    // The readiness events arrive on the loop. Without this run they would turn up later, inside
    // the first comparison of the test.
    loop.runUntilIdle();
    takeEvents();
  }
  // The runtime's window as the key window of a connected scene.
  void makeRuntimeWindowKey() {
    scene = std::make_shared<UIWindowScene>(runtime->window()->bounds());
    runtime->window()->setWindowScene(scene);
    UIApplication::sharedApplication().connectScene(scene);
    // The overlay frame handler acts only when there is a key window, so tests of that route, and
    // of both routes together, need this call first.
    runtime->window()->makeKeyAndVisible();
  }
  // Builds the change that an observation would deliver, so a test can call the overlay handler
  // directly with frames of its choice and no real overlay has to move.
  static ObservedChange<CGRect> frameChange(CGRect from, CGRect to) {
    ObservedChange<CGRect> change;
    change.oldValue = from;
    change.newValue = to;
    return change;
  }
  // Null until makeRuntimeWindowKey has run, which lets a looping test connect the window only
  // once.
  std::shared_ptr<UIWindowScene> scene;
};

}  // namespace

// A request without a player must leave no state behind that would refuse the next one. The
// presenting controller stays null, and the later request goes through a full presentation.
TEST_F(RCTVideoFullscreenTest, WithoutAPlayerNothingHappensAndLaterItPresents) {
  view->setFullscreen(true);
  loop.runUntilIdle();
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(host()->presentedViewController(), nullptr);
  EXPECT_EQ(view->_presentingViewController, nullptr);

  loadAndBuild(false);
  view->setFullscreen(true);
  loop.runUntilIdle();
  // The new controller shows the first frame while it is presented.
  EXPECT_EQ(takeEvents(), (Lines{targetEvent("onVideoFullscreenPlayerWillPresent"),
                                 targetEvent("onReadyForDisplay"),
                                 targetEvent("onVideoFullscreenPlayerDidPresent")}));
}

TEST_F(RCTVideoFullscreenTest, BareLayerModePresentsASystemControllerAndKeepsTheLayer) {
  loadAndBuild(false);
  // Held for the last two checks. The same object must still hang under the view's layer, which
  // shows that the inline picture was kept and not rebuilt.
  auto layer = view->_playerLayer;
  view->setFullscreen(true);
  auto controller = view->_playerViewController;
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->modalPresentationStyle(), UIModalPresentationStyle::FullScreen);
  EXPECT_EQ(controller->parentViewController(), nullptr);  // never embedded
  EXPECT_EQ(view->_presentingViewController, host());
  // Both calls fall between WillPresent and DidPresent. The single WillPresent taken below shows
  // that the first did not start a second presentation and the second did not send a dismissal.
  view->setFullscreen(true);   // while presenting: refused
  view->setFullscreen(false);  // not yet presented: refused
  EXPECT_EQ(takeEvents(), (Lines{targetEvent("onVideoFullscreenPlayerWillPresent")}));

  loop.runUntilIdle();
  EXPECT_TRUE(view->_fullscreenPlayerPresented);
  EXPECT_EQ(host()->presentedViewController(), controller);
  // The inline mode has no controls, but the fullscreen controller shows them all the same.
  // Autorotation was not set in this test, so true is the default.
  EXPECT_TRUE(controller->showsPlaybackControls());
  EXPECT_EQ(controller->autorotate, std::optional<bool>(true));
  view->setFullscreen(true);  // already presented: nothing
  loop.runUntilIdle();

  view->setFullscreen(false);
  loop.runUntilIdle();
  // WillPresent was already taken above, so the list starts with the first frame. One DidPresent
  // and one dismissal pair follow, which shows that the repeated request added nothing.
  Lines expected = {targetEvent("onReadyForDisplay"),
                    targetEvent("onVideoFullscreenPlayerDidPresent")};
  for (const auto& line : dismissed()) expected.push_back(line);
  EXPECT_EQ(takeEvents(), expected);
  EXPECT_FALSE(view->_fullscreenPlayerPresented);
  // The controller made for fullscreen is given up everywhere: by the view, by its observer and by
  // the host. The inline layer never depended on it.
  EXPECT_EQ(view->_presentingViewController, nullptr);
  EXPECT_EQ(view->_playerViewController, nullptr);
  EXPECT_EQ(view->_playerObserver->playerViewController(), nullptr);
  EXPECT_EQ(host()->presentedViewController(), nullptr);
  EXPECT_EQ(view->_playerLayer, layer);  // the inline presentation stayed
  EXPECT_EQ(layer->superlayer(), view->layer());
}

// Here the embedded controller itself goes fullscreen. Its first frame was already reported
// inline, so no ready event comes on the way in, only from the new controller built after the
// dismissal.
TEST_F(RCTVideoFullscreenTest, ControlsModePresentsTheEmbeddedControllerAndRebuildsItAfter) {
  loadAndBuild(true);
  auto embedded = view->_playerViewController;
  view->setFullscreen(true);
  // Checked before the loop runs, so the removal has to happen inside setFullscreen. UIKit does
  // not present a controller that is still the child of another.
  EXPECT_TRUE(host()->childViewControllers().empty());  // taken from the host first
  loop.runUntilIdle();
  EXPECT_EQ(host()->presentedViewController(), embedded);

  view->setFullscreen(false);
  loop.runUntilIdle();
  Lines expected = presented();
  for (const auto& line : dismissed()) expected.push_back(line);
  expected.push_back(targetEvent("onReadyForDisplay"));  // the rebuilt controller
  EXPECT_EQ(takeEvents(), expected);
  auto rebuilt = view->_playerViewController;
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, embedded);
  // The old controller's view must have left the element, or two pictures would lie on top of each
  // other there.
  EXPECT_EQ(embedded->viewIfLoaded()->superview(), nullptr);
  EXPECT_EQ(rebuilt->parentViewController(), host());
  EXPECT_EQ(rebuilt->viewIfLoaded()->superview(), view);
  EXPECT_EQ(view->_playerObserver->playerViewController(), rebuilt);
}

// Controls changed while fullscreen leave the presented controller alone (it is neither
// embedded in the host nor stripped of its player); the inline presentation is rebuilt in the
// new mode after the dismissal, and removing the element then leaves nothing behind.
TEST_F(RCTVideoFullscreenTest, ControlsChangedWhileFullscreenApplyAfterTheDismissal) {
  for (bool controls : {false, true}) {
    SCOPED_TRACE(controls ? "controls on at first" : "bare layer at first");
    loadAndBuild(controls);
    view->setFullscreen(true);
    loop.runUntilIdle();
    // This local hides the presented() helper for the rest of the loop body. It keeps the
    // controller alive for the checks made after the view has let it go.
    auto presented = view->_playerViewController;
    view->setControls(!controls);
    EXPECT_EQ(host()->presentedViewController(), presented);
    EXPECT_TRUE(host()->childViewControllers().empty());
    EXPECT_EQ(presented->player(), view->_player);

    view->setFullscreen(false);
    loop.runUntilIdle();
    EXPECT_EQ(host()->presentedViewController(), nullptr);
    EXPECT_EQ(presented->parentViewController(), nullptr);
    if (controls) {  // now a bare layer
      EXPECT_EQ(view->_playerViewController, nullptr);
      ASSERT_NE(view->_playerLayer, nullptr);
      EXPECT_EQ(view->_playerLayer->superlayer(), view->layer());
      EXPECT_TRUE(host()->childViewControllers().empty());
    } else {  // now the embedded controller
      auto rebuilt = view->_playerViewController;
      ASSERT_NE(rebuilt, nullptr);
      // The fullscreen controller is not put back inline, even though the new mode also uses a
      // system controller: the rebuild makes another one.
      EXPECT_NE(rebuilt, presented);
      EXPECT_EQ(view->_playerLayer, nullptr);
      EXPECT_EQ(host()->childViewControllers(),
                std::vector<std::shared_ptr<UIViewController>>{rebuilt});
    }
    // Returns to the bare layer after the first pass. Otherwise the embedded controller would
    // still be a child of the host when the second pass begins.
    view->setControls(false);
    loop.runUntilIdle();
    takeEvents();
  }
}

// The same change just before the fullscreen player is dismissed with the element: nothing
// stays presented.
TEST_F(RCTVideoFullscreenTest, ControlsOffWhileFullscreenThenRemovalDismisses) {
  loadAndBuild(true);
  view->setFullscreen(true);
  loop.runUntilIdle();
  // The mode now says bare layer while a controller is still presented, so the removal has to go
  // by what is presented and not by the mode.
  view->setControls(false);
  view->removeFromSuperview();
  loop.runUntilIdle();
  EXPECT_EQ(host()->presentedViewController(), nullptr);
  EXPECT_TRUE(host()->childViewControllers().empty());
}

// The dismissal starts at the controller and not with setFullscreen(false), yet the view must send
// the same pair and reset the same fields. The second pass shows that the reset does not depend on
// a WillDismiss listener.
TEST_F(RCTVideoFullscreenTest, TheUserLeavingWithTheRemoteDismissesOnce) {
  for (bool listensToWillDismiss : {true, false}) {
    SCOPED_TRACE(listensToWillDismiss ? "with WillDismiss" : "without WillDismiss");
    // The listener is not added again, so the pass without it has to come last.
    if (!listensToWillDismiss) runtime->stopListening(tag, "onVideoFullscreenPlayerWillDismiss");
    loadAndBuild(false);
    view->setFullscreen(true);
    loop.runUntilIdle();
    takeEvents();
    auto controller = view->_playerViewController;
    controller->dismissViewControllerAnimated(true, nullptr);  // the menu button
    loop.runUntilIdle();
    Lines expected = dismissed();
    // WillDismiss is the first of the pair, so erasing the front leaves DidDismiss alone.
    if (!listensToWillDismiss) expected.erase(expected.begin());
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_FALSE(view->_fullscreenPlayerPresented);
    EXPECT_EQ(view->_presentingViewController, nullptr);
    EXPECT_EQ(view->_playerViewController, nullptr);

    // The view has already given this controller up, so neither callback may send an event or
    // change state, even though they arrive in the reverse order.
    view->videoPlayerViewControllerDidDismiss(controller);  // a late second arrival
    view->videoPlayerViewControllerWillDismiss(controller);
    EXPECT_TRUE(takeEvents().empty());
  }
}

TEST_F(RCTVideoFullscreenTest, OrientationAndAutorotateReachTheControllerOnlyWhilePresented) {
  loadAndBuild(false);
  // Values set before the request are put on the controller as it is prepared, which is why the
  // orientation can be read right after setFullscreen.
  view->setFullscreenAutorotate(false);
  view->setFullscreenOrientation("landscape");
  view->setFullscreen(true);
  auto controller = view->_playerViewController;
  EXPECT_EQ(controller->preferredOrientation, std::optional<std::string>("landscape"));
  // In the middle of the transition the setter leaves the controller alone: it still says
  // landscape on the next line.
  view->setFullscreenOrientation("portrait");  // presenting, not yet presented
  EXPECT_EQ(controller->preferredOrientation, std::optional<std::string>("landscape"));
  loop.runUntilIdle();
  EXPECT_EQ(controller->autorotate, std::optional<bool>(false));

  view->setFullscreenAutorotate(true);
  // Clearing the orientation must reach the controller as well as the view's field. Otherwise the
  // presented player would hold on to landscape.
  view->setFullscreenOrientation(std::nullopt);
  EXPECT_EQ(controller->autorotate, std::optional<bool>(true));
  EXPECT_EQ(controller->preferredOrientation, std::nullopt);
  EXPECT_EQ(view->_fullscreenOrientation, std::nullopt);
}

TEST_F(RCTVideoFullscreenTest, WithoutAnyPresentingControllerNoEventIsSent) {
  installItem();
  // With the host's view and the element both detached, no responder chain leads to a controller,
  // and this test never makes a window key.
  runtime->hostViewController()->view()->removeFromSuperview();
  view->removeFromSuperview();  // off every responder chain, no key window
  // A player is put in by hand after the removal. Without one setFullscreen would do nothing at
  // all, and the search for a presenting controller would not be reached.
  view->_player = AVPlayer::playerWithPlayerItem(itemFor(kUrl));
  view->_playerItem = view->_player->currentItem.get();
  view->setFullscreen(true);
  loop.runUntilIdle();
  // The controller is prepared even though nobody can present it, and it shows a frame. That
  // explains the ready event without a WillPresent before it.
  EXPECT_NE(view->_playerViewController, nullptr);  // prepared
  EXPECT_EQ(view->_presentingViewController, nullptr);
  EXPECT_EQ(takeEvents(), (Lines{targetEvent("onReadyForDisplay")}));  // no fullscreen event
}

// The handler compares the new frame with the key window's bounds. Reaching them counts as
// entering fullscreen and leaving them as exiting, and events are sent only when that state
// changes.
TEST_F(RCTVideoFullscreenTest, OverlayFrameReachingAndLeavingTheWindowBounds) {
  makeRuntimeWindowKey();
  loadAndBuild(true);
  const CGRect small = CGRectMake(0, 0, 640, 360);
  const CGRect full = runtime->window()->bounds();
  DiagnosticsCapture capture;
  // Old and new frame are equal, so the change is ignored: it sends no event and adds no log line.
  view->handleViewControllerOverlayViewFrameChange(nullptr, frameChange(small, small));
  EXPECT_TRUE(takeEvents().empty());
  view->handleViewControllerOverlayViewFrameChange(nullptr, frameChange(small, full));
  EXPECT_EQ(takeEvents(), presented());
  // Another arrival at the window bounds while already fullscreen. It is logged but must not send
  // a second pair.
  view->handleViewControllerOverlayViewFrameChange(nullptr,
                                                   frameChange(CGRectMake(0, 0, 1, 1), full));
  EXPECT_TRUE(takeEvents().empty());
  view->handleViewControllerOverlayViewFrameChange(nullptr, frameChange(full, small));
  EXPECT_EQ(takeEvents(), dismissed());
  view->handleViewControllerOverlayViewFrameChange(nullptr,
                                                   frameChange(small, CGRectMake(0, 0, 2, 2)));
  EXPECT_TRUE(takeEvents().empty());

  // Of the five changes, the equal one logs nothing, two reach the bounds and two end away from
  // them. That gives two lines of each kind, though only the first of each kind sent events.
  EXPECT_EQ(capture.systemLog(), (Lines{"not fullscreen", "not fullscreen"}));
  int inFullscreen = 0;
  for (const auto& line : runtime->log()) inFullscreen += line.message == "Kavri:in fullscreen";
  EXPECT_EQ(inFullscreen, 2);
  EXPECT_EQ(host()->view()->frame(), full);
  // The overlay route has its own flag, _fullscreenUncontrolPlayerPresented, so a frame change
  // cannot pass for a presentation asked for through setFullscreen.
  EXPECT_FALSE(view->_fullscreenPlayerPresented);  // the requested kind is left alone
}

// This change would send the presented pair if the window were key. Here makeRuntimeWindowKey is
// not called, so neither events nor the overlay flag may follow.
TEST_F(RCTVideoFullscreenTest, OverlayChangesWithoutAKeyWindowAreIgnored) {
  loadAndBuild(true);
  const CGRect full = runtime->window()->bounds();
  view->handleViewControllerOverlayViewFrameChange(nullptr,
                                                   frameChange(CGRectMake(0, 0, 640, 360), full));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_FALSE(view->_fullscreenUncontrolPlayerPresented);
}

TEST_F(RCTVideoFullscreenTest, PictureInPictureEventsAndTheBackgroundDetachment) {
  loadAndBuild(true);
  view->setPictureInPicture(true);
  auto controller = view->_playerViewController;
  EXPECT_FALSE(controller->allowsPictureInPicturePlayback());
  controller->firePictureInPictureDidStart();
  controller->fireRestoreUserInterfaceForPictureInPictureStop();
  controller->firePictureInPictureDidStop();  // active state: nothing detached
  EXPECT_EQ(controller->player(), view->_player);

  view->setPlayInBackground(true);
  // Paused first, so that the rate of 1 checked below can only come from the stop handler resuming
  // playback in the background.
  view->_player->pause();
  UIApplication::sharedApplication().setApplicationState(UIApplicationState::Background);
  // A second stop without a new start. It is reported again, hence two isActive false lines at the
  // end of the list, and this time the controller loses its player.
  controller->firePictureInPictureDidStop();
  EXPECT_EQ(controller->player(), nullptr);
  EXPECT_EQ(view->_player->rate.get(), 1.0f);
  EXPECT_EQ(takeEvents(),
            (Lines{line("onPictureInPictureStatusChanged", {{"isActive", true}}),
                   line("onRestoreUserInterfaceForPictureInPictureStop", Value::object()),
                   line("onPictureInPictureStatusChanged", {{"isActive", false}}),
                   line("onPictureInPictureStatusChanged", {{"isActive", false}})}));
  // The picture detached: it is no longer ready, which is not reported.
}

// An element removed while its player is fullscreen takes the fullscreen player with it, in
// either presentation mode, without any event: nothing else could ever dismiss it, and the
// script has let the element go.
TEST_F(RCTVideoFullscreenTest, RemovingTheElementDismissesItsFullscreenPlayer) {
  for (bool controls : {false, true}) {
    loadAndBuild(controls);
    view->setFullscreen(true);
    loop.runUntilIdle();
    ASSERT_NE(host()->presentedViewController(), nullptr) << controls;
    // Drops the presentation's events so that the comparison after the removal covers the removal
    // alone.
    takeEvents();

    view->removeFromSuperview();
    loop.runUntilIdle();
    EXPECT_EQ(host()->presentedViewController(), nullptr) << controls;
    EXPECT_FALSE(view->_fullscreenPlayerPresented);
    EXPECT_EQ(takeEvents(), Lines{}) << controls;
    // The removal took the view off the host. The next pass needs it back on a responder chain to
    // find a presenting controller.
    host()->view()->addSubview(view);
  }
}

// With a key window the presented controller fills it, and its overlay frame says so: that
// is the requested presentation, reported once. Every presentation, the first included,
// sends one WillPresent and one DidPresent, then one WillDismiss and one DidDismiss.
TEST_F(RCTVideoFullscreenTest, EveryPresentationSendsOnePairEachWay) {
  for (bool controls : {false, true}) {
    SCOPED_TRACE(controls ? "controls" : "bare layer");
    if (!scene) makeRuntimeWindowKey();
    // Both are removed because the previous pass may have left either one, depending on its mode.
    // The new build then starts without an inline presentation.
    view->removePlayerLayer();
    view->removePlayerViewController();
    loadAndBuild(controls);
    // Repeated because a flag left over from one round would show only in the next, as a missing
    // or doubled pair.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("presentation " + std::to_string(round + 1));
      view->setFullscreen(true);
      loop.runUntilIdle();
      ASSERT_TRUE(view->_fullscreenPlayerPresented);
      view->setFullscreen(false);
      loop.runUntilIdle();
      Lines fullscreenEvents;
      for (const auto& line : takeEvents()) {
        // Keeps only the fullscreen events. The ready event comes at a different point in each
        // mode and is not what is counted here.
        if (line.find("Fullscreen") != std::string::npos) fullscreenEvents.push_back(line);
      }
      Lines expected = presented();
      for (const auto& line : dismissed()) expected.push_back(line);
      EXPECT_EQ(fullscreenEvents, expected);
      // The overlay reaching the window bounds must not be taken for a second, unrequested
      // presentation on top of the requested one.
      EXPECT_FALSE(view->_fullscreenUncontrolPlayerPresented);
    }
  }
}
