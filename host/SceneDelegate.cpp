/*
 * Shows the window that the application delegate already holds in the newly connected window
 * scene, and does nothing when the scene is of another kind or there is no such window.
 */
#include "host/SceneDelegate.h"

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationMain.h"
#include "platform/UIKit/UIWindowScene.h"

UIKIT_REGISTER_SCENE_DELEGATE(SceneDelegate);

void SceneDelegate::sceneWillConnectToSession(const std::shared_ptr<UIScene>& scene,
                                              const std::shared_ptr<UISceneSession>&,
                                              const UISceneConnectionOptions&) {
  auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
  if (!windowScene) return;
  auto delegate = UIApplication::sharedApplication().delegate();
  auto window = delegate ? delegate->window() : nullptr;
  if (!window) return;  // no window was built at launch: nothing to move
  // The scene and its bounds are set before the window is made visible, so it is already sized
  // when shown.
  window->setWindowScene(windowScene);
  window->setFrame(windowScene->coordinateSpace().bounds);
  setWindow(window);
  window->makeKeyAndVisible();
}
