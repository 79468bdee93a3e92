/*
 * Checks the two ways a video view shows its player: a plain player layer when controls are off,
 * an embedded view controller when they are on. Each test drives the view through its property
 * setters and the fixture's installItem and buildPresentation, then reads the view's fields, the
 * host controller and the player observer. The two forms exclude each other, so after a switch the
 * tests look for every trace of the old one being gone as well as for the new one. Settings given
 * before a player exists must be kept and applied once something is built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "platform/UIKit/CATransaction.h"
#include "tests/ios/Video/PresentationFixture.h"

namespace {

class RCTVideoPresentationTest : public PresentationFixture {
 protected:
  std::shared_ptr<UIViewController> host() const { return runtime->hostViewController(); }
  // A null layer counts as not in the view, so callers can pass the view's field unchecked.
  bool layerIsInView(const std::shared_ptr<CALayer>& layer) const {
    return layer && layer->superlayer() == view->layer();
  }
  // Embedding has two halves and both must hold: the host is the parent controller, and the
  // controller's view sits directly in the video view. viewIfLoaded keeps the check from loading a
  // view by itself.
  bool controllerIsEmbedded(const std::shared_ptr<RCTVideoPlayerViewController>& c) const {
    return c && c->parentViewController() == host() && c->viewIfLoaded() &&
           c->viewIfLoaded()->superview() == view;
  }
};

}  // namespace

TEST_F(RCTVideoPresentationTest, ResizeModesMapToGravitiesAndAreStoredAsGiven) {
  installItem();
  buildPresentation();
  // Names match by exact case, so "Cover" gets the same ResizeAspect as an unknown or absent mode,
  // not the fill that "cover" gets.
  const struct {
    std::optional<std::string> mode;
    AVLayerVideoGravity gravity;
  } cases[] = {
      {"contain", AVLayerVideoGravityResizeAspect},
      {"cover", AVLayerVideoGravityResizeAspectFill},
      {"none", AVLayerVideoGravityResizeAspect},
      {"stretch", AVLayerVideoGravityResize},
      {"Cover", AVLayerVideoGravityResizeAspect},
      {"bogus", AVLayerVideoGravityResizeAspect},
      {std::nullopt, AVLayerVideoGravityResizeAspect},
  };
  for (bool controls : {false, true}) {
    // On the second pass this call alone must swap the layer for a controller, since the loop
    // below dereferences the controller without another build.
    view->setControls(controls);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mode.value_or("absent") + (controls ? " controls" : " layer"));
      // Five of the seven rows expect ResizeAspect, so without this step a call that did nothing
      // could pass on the gravity left by the row before, as "bogus" after "Cover" would.
      view->setResizeMode("stretch");  // a different gravity first
      view->setResizeMode(c.mode);
      // The property keeps the text it was given, unknown or absent included; the fallback shows
      // only in the gravity.
      EXPECT_EQ(view->_resizeMode, c.mode);
      EXPECT_EQ(controls ? view->_playerViewController->videoGravity()
                         : view->_playerLayer->videoGravity(),
                c.gravity);
    }
  }
}

TEST_F(RCTVideoPresentationTest, ControlsBeforeAPlayerOnlyStoreAndTheFirstBuildMakesOneController) {
  view->setControls(true);
  view->setResizeMode("stretch");  // controls mode without a controller: stored only
  EXPECT_TRUE(view->_controls);
  EXPECT_EQ(view->_playerViewController, nullptr);
  EXPECT_EQ(view->_playerLayer, nullptr);

  installItem();
  buildPresentation();
  auto controller = view->_playerViewController;
  ASSERT_TRUE(controllerIsEmbedded(controller));
  // The "stretch" set before any controller existed is applied when the controller is made.
  EXPECT_EQ(controller->videoGravity(), AVLayerVideoGravityResize);
  EXPECT_TRUE(controller->showsPlaybackControls());
  EXPECT_FALSE(controller->allowsPictureInPicturePlayback());
  EXPECT_EQ(controller->preferredOrientation, std::optional<std::string>("all"));
  EXPECT_EQ(controller->rctDelegate(), view);
  EXPECT_EQ(controller->player(), view->_player);
  EXPECT_EQ(view->_playerObserver->playerViewController(), controller);

  // Setting the same value and building again must reuse the controller; a second one would show
  // up as an extra child or subview.
  view->setControls(true);
  buildPresentation();
  EXPECT_EQ(view->_playerViewController, controller);
  EXPECT_EQ(host()->childViewControllers().size(), 1u);
  EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(RCTVideoPresentationTest, SwitchingModesSwapsLayerAndControllerKeepingTheGravity) {
  installItem();
  view->setResizeMode("contain");
  buildPresentation();
  // Holding the old layer keeps it alive after the view drops it, so its superlayer can still be
  // read and its address cannot be reused by the later layer it is compared with.
  auto firstLayer = view->_playerLayer;
  ASSERT_TRUE(layerIsInView(firstLayer));
  EXPECT_EQ(firstLayer->frame(), view->bounds());
  EXPECT_TRUE(firstLayer->needsDisplayOnBoundsChange());
  EXPECT_EQ(view->_playerObserver->playerLayer(), firstLayer);

  // No build follows, so the setter itself has to do the whole swap while a player is present.
  view->setControls(true);
  auto controller = view->_playerViewController;
  EXPECT_EQ(view->_playerLayer, nullptr);
  EXPECT_EQ(firstLayer->superlayer(), nullptr);
  EXPECT_EQ(view->_playerObserver->playerLayer(), nullptr);
  ASSERT_TRUE(controllerIsEmbedded(controller));
  EXPECT_EQ(controller->videoGravity(), AVLayerVideoGravityResizeAspect);

  // Changed while the controller is showing, the mode must carry over to the layer made by the
  // next line.
  view->setResizeMode("stretch");
  view->setControls(false);
  EXPECT_EQ(view->_playerViewController, nullptr);
  EXPECT_EQ(controller->viewIfLoaded()->superview(), nullptr);
  EXPECT_TRUE(host()->childViewControllers().empty());
  EXPECT_EQ(view->_playerObserver->playerViewController(), nullptr);
  ASSERT_TRUE(layerIsInView(view->_playerLayer));
  EXPECT_NE(view->_playerLayer, firstLayer);
  EXPECT_EQ(view->_playerLayer->videoGravity(), AVLayerVideoGravityResize);
  EXPECT_EQ(view->layer()->sublayers().size(), 1u);
}

TEST_F(RCTVideoPresentationTest, NothingIsBuiltWithoutAPlayerOrForControlsWithoutAnItem) {
  buildPresentation();
  EXPECT_EQ(view->_playerLayer, nullptr);
  installItem();
  // Clearing only the view's item shows that turning controls on needs the item too.
  view->_playerItem.reset();
  view->setControls(true);
  EXPECT_EQ(view->_playerViewController, nullptr);
  // Layout with neither a layer nor a controller must pass quietly.
  view->layoutSubviews();  // finds nothing
  EXPECT_TRUE(view->subviews().empty());
}

TEST_F(RCTVideoPresentationTest, TheNewLayerTurnsReadyForDisplayAndTellsTheScript) {
  installItem();
  buildPresentation();
  loop.runUntilIdle();  // the item loads; its first frame is shown
  EXPECT_TRUE(view->_playerLayer->isReadyForDisplay());
  // Comparing the whole list also rules out a repeated event or another one beside it.
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{targetEvent("onReadyForDisplay")}));
}

TEST_F(RCTVideoPresentationTest, LayoutFollowsTheViewWithoutAnimation) {
  installItem();
  buildPresentation();
  view->setFrame(CGRectMake(10, 20, 640, 360));
  view->layoutSubviews();
  // The view's origin (10, 20) is in its parent's coordinates; the layer fills the view's bounds,
  // so its own origin is (0, 0).
  EXPECT_EQ(view->_playerLayer->frame(), CGRectMake(0, 0, 640, 360));
  EXPECT_EQ(view->_playerLayer->lastFrameAnimationDuration(), 0.0);
  // Depth zero means each transaction begun during layout was also committed.
  EXPECT_EQ(CATransaction::depth(), 0);

  view->setControls(true);
  auto controllerView = view->_playerViewController->view();
  auto overlay = view->_playerViewController->contentOverlayView();
  // A small, offset child makes the resize visible: layout must stretch it from 5 by 5 to the full
  // 800 by 450.
  auto badge = std::make_shared<UIView>(CGRectMake(1, 1, 5, 5));
  overlay->addSubview(badge);
  view->setFrame(CGRectMake(0, 0, 800, 450));
  view->layoutSubviews();
  EXPECT_EQ(controllerView->frame(), CGRectMake(0, 0, 800, 450));
  EXPECT_EQ(badge->frame(), CGRectMake(0, 0, 800, 450));
}

TEST_F(RCTVideoPresentationTest, SubtitleStyleReachesTheObserverWithItsOpacity) {
  // A numeric zero must stay zero and not be taken for a missing opacity, which gives 1.0.
  const struct {
    const char* name;
    OptionalValue style;
    double opacity;
  } cases[] = {
      {"zero", Value{{"opacity", 0}}, 0.0},
      {"half", Value{{"opacity", 0.5}}, 0.5},
      {"text counts as missing", Value{{"opacity", "0"}}, 1.0},
      {"no key", Value::object(), 1.0},
      {"no map", std::nullopt, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->setSubtitleStyle(c.style);
    ASSERT_TRUE(view->_playerObserver->subtitleStyle().has_value());
    EXPECT_EQ(view->_playerObserver->subtitleStyle()->opacity, c.opacity);
  }
}

TEST_F(RCTVideoPresentationTest, NotificationControlsPublishThePlayerOnlyOnceItExists) {
  // The manager is shared by the whole process, so it is reset here and again at the end to keep
  // players from leaking between tests.
  NowPlayingInfoCenterManager::resetForTesting();
  auto manager = NowPlayingInfoCenterManager::shared();
  view->setShowNotificationControls(true);
  view->setShowNotificationControls(false);
  view->setShowNotificationControls(true);
  EXPECT_TRUE(view->_showNotificationControls);
  EXPECT_EQ(manager->playerCount(), 0u);

  installItem();
  // The flag is already true; setting it again once a player exists must still leave exactly one
  // player registered.
  view->setShowNotificationControls(true);
  EXPECT_EQ(manager->playerCount(), 1u);
  view->setShowNotificationControls(false);
  EXPECT_EQ(manager->playerCount(), 0u);
  EXPECT_FALSE(view->_showNotificationControls);
  NowPlayingInfoCenterManager::resetForTesting();
}

TEST_F(RCTVideoPresentationTest, TeardownReleasesTheEmbeddedController) {
  installItem();
  view->setControls(true);
  buildPresentation();
  // This reference outlives the teardown, which lets the test check that the controller has let go
  // of the view, its delegate and its player even when someone still holds it.
  auto controller = view->_playerViewController;
  ASSERT_NE(controller, nullptr);
  runtime->removeView(tag);
  EXPECT_EQ(view->_playerViewController, nullptr);
  EXPECT_TRUE(host()->childViewControllers().empty());
  EXPECT_EQ(controller->viewIfLoaded()->superview(), nullptr);
  EXPECT_EQ(controller->rctDelegate(), nullptr);
  EXPECT_EQ(controller->player(), nullptr);
  EXPECT_EQ(view->_playerObserver->playerViewController(), nullptr);
}
