#include <gtest/gtest.h>

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIWindowScene.h"

namespace {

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

class UIApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { UIApplication::sharedApplication().reset(); }
  void TearDown() override { UIApplication::sharedApplication().reset(); }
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
  application.endReceivingRemoteControlEvents();
  EXPECT_FALSE(application.isReceivingRemoteControlEvents());
  EXPECT_EQ(application.remoteControlBeginCount(), 2);
  EXPECT_EQ(application.remoteControlEndCount(), 1);
}
