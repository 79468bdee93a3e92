#pragma once

#include <memory>

#include "platform/UIKit/UISceneSession.h"

class UIScene;

// The delegate of a scene; the system calls it on the main queue. UIWindowSceneDelegate
// is the same protocol for window scenes.
class UISceneDelegate {
 public:
  virtual ~UISceneDelegate() = default;
  virtual void sceneWillConnectToSession(const std::shared_ptr<UIScene>& scene,
                                         const std::shared_ptr<UISceneSession>& session,
                                         const UISceneConnectionOptions& options) = 0;
};

using UIWindowSceneDelegate = UISceneDelegate;
