/*
 * Sends remote presses through the shared application and checks who gets them, the player
 * controller or the root view controller. SetUp joins a connected scene, its key window and the
 * root controller, and a test then embeds the player's view or presents its controller. A press
 * the controls take shows in the player's rate and time; one they leave shows in the names the
 * root controller records. Seeks and presentations are checked only after the loop has run until
 * idle.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/AVKit/AVPlayerViewController.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kClip = "https://media.example/clip.mp4";

// Hears the presses that reach the root view controller.
class RootController : public UIViewController {
 public:
  // Does not hand the press on, so the list holds, in order of arrival, what nothing before this
  // controller took.
  void pressesBegan(UIPressType type) override { heard.push_back(UIPressTypeName(type)); }
  std::vector<std::string> heard;
};

// The controller's remote on a player of the simulated engine, inside the key window of a
// connected scene, as the application has it.
class AVPlayerViewControllerRemoteTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    engine->add(kClip, SimMedia().duration(60).video(1280, 720));
    player = AVPlayer::playerWithPlayerItem(itemFor(kClip));
    scene = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1280, 720));
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1280, 720));
    window->setWindowScene(scene);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    UIApplication::sharedApplication().connectScene(scene);
    controller->setPlayer(player);
    loop.runUntilIdle();
  }
  // The application object is shared by the whole process, so the scene connected in SetUp must
  // not outlive its test.
  void TearDown() override { UIApplication::sharedApplication().reset(); }
  // Embeds the controller's view in the screen, as controls mode does.
  void embed() {
    controller->view()->setFrame(CGRectMake(0, 0, 640, 360));
    // Only the view is added: the controller is neither presented nor made a child of the root
    // here.
    root->view()->addSubview(controller->view());
  }

  std::shared_ptr<AVPlayer> player;
  std::shared_ptr<UIWindowScene> scene;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<RootController> root = std::make_shared<RootController>();
  std::shared_ptr<AVPlayerViewController> controller = std::make_shared<AVPlayerViewController>();
};

TEST_F(AVPlayerViewControllerRemoteTest, ShownControlsTakePlayPauseAndTheSkips) {
  embed();
  auto& application = UIApplication::sharedApplication();
  application.sendPress(UIPressType::PlayPause);
  EXPECT_EQ(player->rate.get(), 1.0F);
  // Twenty seconds at rate 1 bring the time to 20, so the ten-second skips give 30 and then 20
  // again.
  loop.advance(20s);
  application.sendPress(UIPressType::RightArrow);
  loop.runUntilIdle();
  EXPECT_NEAR(seconds(player->currentTime()), 30, 0.01);
  application.sendPress(UIPressType::LeftArrow);
  loop.runUntilIdle();
  EXPECT_NEAR(seconds(player->currentTime()), 20, 0.01);
  // With the player running, Select pauses it, and the rate is already 0 before the loop runs
  // again.
  application.sendPress(UIPressType::Select);
  EXPECT_EQ(player->rate.get(), 0.0F);
  // Up opens the track panel: the screen hears nothing of it.
  application.sendPress(UIPressType::UpArrow);
  EXPECT_TRUE(controller->playbackControls().isPanelOpen());
  // Covers all five presses of the test, since the list is not cleared in between.
  EXPECT_TRUE(root->heard.empty());
}

TEST_F(AVPlayerViewControllerRemoteTest, HiddenControlsLeaveEveryPressToTheScreen) {
  controller->setShowsPlaybackControls(false);
  embed();
  for (auto type : {UIPressType::PlayPause, UIPressType::LeftArrow, UIPressType::Menu}) {
    UIApplication::sharedApplication().sendPress(type);
  }
  // A play/pause taken by the hidden controls would have made this 1.
  EXPECT_EQ(player->rate.get(), 0.0F);
  EXPECT_EQ(root->heard, (std::vector<std::string>{"playPause", "leftArrow", "menu"}));
}

TEST_F(AVPlayerViewControllerRemoteTest,
       MenuDismissesThePresentedControllerAndSkipsStopAtTheStart) {
  controller->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
  root->presentViewController(controller, true, {});
  loop.runUntilIdle();
  EXPECT_EQ(controller->view()->frame(), window->bounds());
  UIApplication::sharedApplication().sendPress(UIPressType::LeftArrow);
  loop.runUntilIdle();
  // Ten seconds back from 0 would be -10; the skip is held at the start instead.
  EXPECT_EQ(seconds(player->currentTime()), 0);
  // The first menu hides the controls, the second dismisses.
  UIApplication::sharedApplication().sendPress(UIPressType::Menu);
  loop.runUntilIdle();
  EXPECT_EQ(root->presentedViewController(), controller);
  UIApplication::sharedApplication().sendPress(UIPressType::Menu);
  loop.runUntilIdle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(controller->view()->superview(), nullptr);
  // Checked before the third menu press: the left arrow and both earlier menus stayed with the
  // presented controller.
  EXPECT_TRUE(root->heard.empty());
  // Nothing presented and nothing focusable: the root view controller hears it.
  UIApplication::sharedApplication().sendPress(UIPressType::Menu);
  EXPECT_EQ(root->heard, std::vector<std::string>{"menu"});
}

TEST_F(AVPlayerViewControllerRemoteTest, EveryPressIsPostedWithItsButtonsName) {
  embed();
  std::vector<std::string> posted;
  NotificationCenter::defaultCenter().addObserver(
      this, UIApplicationDidReceivePressNotification, nullptr, [&](const Notification& n) {
        if (auto type = n.userInfoValue<std::string>("type")) posted.push_back(*type);
      });
  for (auto type :
       {UIPressType::UpArrow, UIPressType::DownArrow, UIPressType::LeftArrow,
        UIPressType::RightArrow, UIPressType::Select, UIPressType::Menu, UIPressType::PlayPause}) {
    UIApplication::sharedApplication().sendPress(type);
  }
  // The observer writes to the local `posted` by reference, so it has to go before the test
  // returns.
  NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(posted, (std::vector<std::string>{"upArrow", "downArrow", "leftArrow", "rightArrow",
                                              "select", "menu", "playPause"}));
}

}  // namespace
