#pragma once

#include <memory>

#include "platform/UIKit/UIResponder.h"
#include "platform/UIKit/UISceneDelegate.h"

// One instance of the application's user interface that the system connects. Made with
// std::make_shared. The scene holds its delegate strongly, as the system does.
class UIScene : public UIResponder, public std::enable_shared_from_this<UIScene> {
 public:
  UIScene() = default;
  UIScene(const UIScene&) = delete;
  UIScene& operator=(const UIScene&) = delete;

  const std::shared_ptr<UISceneDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UISceneDelegate> delegate) { delegate_ = std::move(delegate); }

  // The application.
  std::shared_ptr<UIResponder> nextResponder() const override;

 private:
  std::shared_ptr<UISceneDelegate> delegate_;
};
