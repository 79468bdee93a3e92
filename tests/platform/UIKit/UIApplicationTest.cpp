/*
 * Drives the one shared application object through start-up state, scene connection,
 * remote-control reception and state transitions. The fixture resets that process-wide object
 * before and after each test, since scenes, counts and state would otherwise carry over. The
 * transition test listens on the default notification center, which is shared as well, so it takes
 * its observers off after each case. Transitions are checked straight after the call, without
 * running the loop, so their notifications have to be posted synchronously.
 */
#include <gtest/gtest.h>

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/TestLoop.h"

#include <string>
#include <vector>

namespace {

// Keeps one entry per callback, so a scene announced twice would show up as two equal pointers.
// The pointers serve only for identity checks.
class CountingSceneDelegate : public UIWindowSceneDelegate {
 public:
  void sceneWillConnectToSession(const std::shared_ptr<UIScene>& scene,
                                 const std::shared_ptr<UISceneSession>& session,
                                 const UISceneConnectionOptions&) override {
    connected.push_back(scene.get());  // not held: the scene holds its delegate
    EXPECT_NE(session, nullptr);
  }
  std::vector<const UIScene*> connected;
};

// Members are built before SetUp and destroyed after TearDown, so both resets run while the loop
// exists.
class UIApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { UIApplication::sharedApplication().reset(); }
  void TearDown() override { UIApplication::sharedApplication().reset(); }
  TestLoop loop;
  UIApplication& application = UIApplication::sharedApplication();
};

}  // namespace

TEST_F(UIApplicationTest, IsOneInstanceStartingInactive) {
  EXPECT_EQ(&UIApplication::sharedApplication(), UIApplication::sharedApplicationPtr().get());
  EXPECT_EQ(application.applicationState(), UIApplicationState::Inactive);
  application.setApplicationState(UIApplicationState::Background);
  EXPECT_EQ(application.applicationState(), UIApplicationState::Background);
  EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 1920, 1080));
}

TEST_F(UIApplicationTest, ConnectingASceneListsItOnceAndTellsItsDelegate) {
  auto delegate = std::make_shared<CountingSceneDelegate>();
  auto scene = std::make_shared<UIWindowScene>(UIScreen::mainScreen().bounds());
  scene->setDelegate(delegate);
  application.connectScene(scene);
  // The second connect must change nothing: one list entry and one delegate call are expected
  // below.
  application.connectScene(scene);
  EXPECT_EQ(application.connectedScenes(), (std::vector<std::shared_ptr<UIScene>>{scene}));
  EXPECT_EQ(delegate->connected, (std::vector<const UIScene*>{scene.get()}));
  application.disconnectScene(scene);
  EXPECT_TRUE(application.connectedScenes().empty());
}

TEST_F(UIApplicationTest, RemoteControlReceptionIsCounted) {
  EXPECT_FALSE(application.isReceivingRemoteControlEvents());
  application.beginReceivingRemoteControlEvents();
  application.beginReceivingRemoteControlEvents();
  EXPECT_TRUE(application.isReceivingRemoteControlEvents());
  // Two begins and one end leave reception off. A nesting depth would still be 1 here, so a single
  // end switches reception off, while the two counts are running totals.
  application.endReceivingRemoteControlEvents();
  EXPECT_FALSE(application.isReceivingRemoteControlEvents());
  EXPECT_EQ(application.remoteControlBeginCount(), 2);
  EXPECT_EQ(application.remoteControlEndCount(), 1);
}

TEST_F(UIApplicationTest, StateTransitionsPostEachStepWithTheStateOfThatMoment) {
  using S = UIApplicationState;
  struct Case {
    const char* name;
    S from;
    S to;
    std::vector<std::string> posted;  // "<notification name suffix>@<state while posted>"
  };
  // The digit is the numeric state: 0 for Active and 2 for Background, as in UIKit. "Will" steps
  // are posted while the old state still holds, "Did" steps once the new one is set. Active to
  // background therefore gives WillResignActive@0, then DidEnterBackground@2.
  const Case cases[] = {
      {"active to inactive", S::Active, S::Inactive, {"WillResignActive@0"}},
      {"inactive to active", S::Inactive, S::Active, {"DidBecomeActive@0"}},
      {"active to background",
       S::Active,
       S::Background,
       {"WillResignActive@0", "DidEnterBackground@2"}},
      {"background to active",
       S::Background,
       S::Active,
       {"WillEnterForeground@2", "DidBecomeActive@0"}},
      {"background to inactive", S::Background, S::Inactive, {"WillEnterForeground@2"}},
      {"same state posts nothing", S::Active, S::Active, {}},
  };
  const char* names[] = {
      UIApplicationWillResignActiveNotification, UIApplicationDidBecomeActiveNotification,
      UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification};
  const std::string prefix = "UIApplication";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the starting state before any observer of this case is registered, so nothing from this
    // step can reach the list.
    application.setApplicationState(c.from);
    std::vector<std::string> posted;
    // Only the address matters: it identifies the four registrations and later removes them
    // together.
    int observer = 0;
    for (const char* name : names) {
      NotificationCenter::defaultCenter().addObserver(
          &observer, name, nullptr, [&](const Notification& n) {
            EXPECT_EQ(n.object.get(), UIApplication::sharedApplicationPtr().get());
            // Cuts 13 characters off the front and 12 off the end, so
            // UIApplicationWillResignActiveNotification becomes WillResignActive.
            std::string suffix = n.name.substr(prefix.size());
            suffix = suffix.substr(0, suffix.size() - std::string("Notification").size());
            posted.push_back(suffix + "@" +
                             std::to_string(static_cast<int>(application.applicationState())));
          });
    }
    application.transitionToState(c.to);
    // The handlers refer to locals of this iteration, so they must be gone before the next case
    // posts to the shared center.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(application.applicationState(), c.to);
  }
}
