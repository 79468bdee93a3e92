#pragma once

#include <memory>

#include "platform/UIKit/UIResponder.h"
#include "platform/UIKit/UISceneDelegate.h"
#include "platform/UIKit/UIWindow.h"

// Moves the window built at launch into the window scene that the system connects.
class SceneDelegate : public UIResponder, public UIWindowSceneDelegate {
 public:
  // A window scene takes the application delegate's window, with the scene's bounds, and
  // the window is kept here and made key and visible. Any other scene is ignored.
  void sceneWillConnectToSession(const std::shared_ptr<UIScene>& scene,
                                 const std::shared_ptr<UISceneSession>& session,
                                 const UISceneConnectionOptions& options) override;

  const std::shared_ptr<UIWindow>& window() const { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

 private:
  std::shared_ptr<UIWindow> window_;
};
