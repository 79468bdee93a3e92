/*
 * Connects scenes to a launched application and checks what happens to the window made at launch:
 * a window scene takes it over and resizes it, while a plain scene leaves it alone. Each test
 * launches first, then sets the scene's delegate, then connects the scene.
 */
#include "host/SceneDelegate.h"

#include "host/AppDelegate.h"
#include "platform/UIKit/UIWindowScene.h"
#include "tests/host/HostFixture.h"

namespace {

class SceneDelegateTest : public HostFixture {
 protected:
  void SetUp() override {
    // The base runs first because writing the script bundle needs the folder it creates.
    HostFixture::SetUp();
    writeScriptBundle();
    appDelegate = std::make_shared<AppDelegate>();
    application().setDelegate(appDelegate);
  }
  static UIApplication& application() { return UIApplication::sharedApplication(); }
  std::shared_ptr<AppDelegate> appDelegate;
};

}  // namespace

TEST_F(SceneDelegateTest, WindowSceneTakesTheOneWindowWithTheScenesBounds) {
  appDelegate->applicationDidFinishLaunchingWithOptions(application(), {});
  auto window = appDelegate->window();
  // The controller and view are kept from before the connection, so the later comparisons prove
  // they are the same objects.
  auto rootController = window->rootViewController();
  auto rootView = rootController->view();

  auto scene = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1280, 720));
  auto sceneDelegate = std::make_shared<SceneDelegate>();
  EXPECT_EQ(sceneDelegate->window(), nullptr);
  scene->setDelegate(sceneDelegate);
  application().connectScene(scene);

  EXPECT_EQ(sceneDelegate->window(), window);
  EXPECT_EQ(window->windowScene(), scene);
  EXPECT_EQ(scene->windows(), std::vector<std::shared_ptr<UIWindow>>{window});
  EXPECT_EQ(window->frame(), CGRectMake(0, 0, 1280, 720));
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(window->rootViewController(), rootController);  // the screen is not rebuilt
  EXPECT_EQ(rootController->view(), rootView);
  // The root view's frame is read only after layout, which brings it to the window's new size.
  window->layoutIfNeeded();
  EXPECT_EQ(rootView->frame(), CGRectMake(0, 0, 1280, 720));
}

TEST_F(SceneDelegateTest, OtherScenesAreIgnored) {
  appDelegate->applicationDidFinishLaunchingWithOptions(application(), {});
  // This is the base scene type, not a window scene, so the delegate must stay without a window
  // and the application's window without a scene.
  auto scene = std::make_shared<UIScene>();
  auto sceneDelegate = std::make_shared<SceneDelegate>();
  scene->setDelegate(sceneDelegate);
  application().connectScene(scene);
  EXPECT_EQ(sceneDelegate->window(), nullptr);
  EXPECT_EQ(appDelegate->window()->windowScene(), nullptr);
}
