/*
 * Checks a player view controller from three sides: the settings it keeps, the overlay view that
 * follows its view, and the picture-in-picture events the tests fire by hand. A recording delegate
 * logs each callback with the controller that sent it and holds on to the restore completion, so a
 * test can answer late, even after the controller has been released. The fixture builds a fresh
 * controller for each test, so no setting or delegate carries over.
 */
#include "platform/AVKit/AVPlayerViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/core/TestLoop.h"

namespace {

// Each callback appends to both calls and controllers, so the same index in the two lists
// describes one event.
class RecordingDelegate : public AVPlayerViewControllerDelegate {
 public:
  void playerViewControllerDidStartPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& controller) override {
    calls.push_back("didStart");
    // A raw pointer is stored on purpose of ownership: a shared_ptr here would keep the controller
    // alive after a test resets its own reference.
    controllers.push_back(controller.get());
  }
  void playerViewControllerDidStopPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& controller) override {
    calls.push_back("didStop");
    controllers.push_back(controller.get());
  }
  void playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      const std::shared_ptr<AVPlayerViewController>& controller,
      std::function<void(bool)> completion) override {
    calls.push_back("restore");
    controllers.push_back(controller.get());
    // A second restore request replaces the completion kept from the first one.
    kept = std::move(completion);
  }

  std::vector<std::string> calls;
  std::vector<const AVPlayerViewController*> controllers;
  std::function<void(bool)> kept;
};

class AVPlayerViewControllerTest : public ::testing::Test {
 protected:
  // Declared before the controller, so it is constructed first and destroyed last.
  TestLoop loop;
  std::shared_ptr<AVPlayerViewController> controller = std::make_shared<AVPlayerViewController>();
};

TEST_F(AVPlayerViewControllerTest, Defaults) {
  EXPECT_EQ(controller->player(), nullptr);
  EXPECT_TRUE(controller->showsPlaybackControls());
  EXPECT_EQ(controller->videoGravity(), AVLayerVideoGravityResizeAspect);
  EXPECT_TRUE(controller->allowsPictureInPicturePlayback());
  EXPECT_FALSE(controller->isReadyForDisplay());
  EXPECT_EQ(controller->delegate(), nullptr);
}

TEST_F(AVPlayerViewControllerTest, SettingsAreKept) {
  auto player = AVPlayer::player();
  controller->setPlayer(player);
  controller->setShowsPlaybackControls(false);
  controller->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
  controller->setVideoGravity("fill");  // names no gravity: ignored
  controller->setAllowsPictureInPicturePlayback(false);
  EXPECT_EQ(controller->player(), player);
  EXPECT_FALSE(controller->showsPlaybackControls());
  EXPECT_EQ(controller->videoGravity(), AVLayerVideoGravityResizeAspectFill);
  EXPECT_FALSE(controller->allowsPictureInPicturePlayback());
}

TEST_F(AVPlayerViewControllerTest, OverlayComesWithTheViewAndCoversIt) {
  EXPECT_EQ(controller->contentOverlayView(), nullptr);
  auto view = controller->view();
  const auto& overlay = controller->contentOverlayView();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->superview(), view);
  EXPECT_EQ(overlay->frame(), view->bounds());

  std::vector<std::pair<CGRect, CGRect>> changes;
  auto handle = overlay->observeFrame(
      ObservingOptions::New | ObservingOptions::Old,
      [&](const ObservedChange<CGRect>& c) { changes.emplace_back(*c.oldValue, *c.newValue); });
  // Copied by value, because the next line changes the overlay's frame and the old one is compared
  // below.
  const CGRect before = overlay->frame();
  // The overlay follows the view's bounds, not its frame, so the origin (100, 50) must not show up
  // in it: (0, 0, 640, 360) is expected.
  view->setFrame(CGRectMake(100, 50, 640, 360));
  view->setFrame(CGRectMake(0, 0, 640, 360));  // moved, same size: the overlay stays
  const CGRect small = CGRectMake(0, 0, 640, 360);
  EXPECT_EQ(overlay->frame(), small);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, before);
  EXPECT_EQ(changes[0].second, small);
}

TEST_F(AVPlayerViewControllerTest, PictureInPictureCallbacksReachALiveDelegateOnly) {
  auto delegate = std::make_shared<RecordingDelegate>();
  controller->setDelegate(delegate);
  controller->firePictureInPictureDidStart();
  controller->fireRestoreUserInterfaceForPictureInPictureStop();
  controller->firePictureInPictureDidStop();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didStart", "restore", "didStop"}));
  EXPECT_EQ(delegate->controllers,
            (std::vector<const AVPlayerViewController*>(3, controller.get())));

  // Calling an empty std::function throws, so the test stops here if no completion arrived.
  ASSERT_TRUE(delegate->kept);
  // Firing the restore event records nothing by itself; the answer appears only once the delegate
  // runs the completion.
  EXPECT_TRUE(controller->restoreCompletions().empty());
  delegate->kept(true);
  EXPECT_EQ(controller->restoreCompletions(), (std::vector<bool>{true}));

  delegate.reset();  // held weakly: gone now
  EXPECT_EQ(controller->delegate(), nullptr);
  // With the delegate gone there is nothing left to record, so these three calls pass simply by
  // returning.
  controller->firePictureInPictureDidStart();
  controller->fireRestoreUserInterfaceForPictureInPictureStop();
  controller->firePictureInPictureDidStop();
}

TEST_F(AVPlayerViewControllerTest, ARestoreCompletionOutlivingTheControllerIsHarmless) {
  auto delegate = std::make_shared<RecordingDelegate>();
  controller->setDelegate(delegate);
  controller->fireRestoreUserInterfaceForPictureInPictureStop();
  // The delegate and its completion stay alive in this test while the fixture's reference to the
  // controller is dropped.
  controller.reset();
  delegate->kept(false);  // the sanitizers catch a completion that reaches a freed controller
}

}  // namespace
