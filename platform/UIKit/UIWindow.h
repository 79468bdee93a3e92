#pragma once

#include <memory>

#include "platform/UIKit/UIView.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindowScene.h"

// A window: the root of a view tree. Made with std::make_shared. It holds its root view
// controller strongly and its scene weakly. At most one window of the process is the key
// window; making another key takes the flag from it. Used on the main queue only.
class UIWindow : public UIView {
 public:
  explicit UIWindow(const CGRect& frame = CGRectZero);
  ~UIWindow() override;

  std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
  // Installs the controller's view as the window's content, sized to the window's bounds;
  // the view of the controller it replaces leaves the window.
  void setRootViewController(const std::shared_ptr<UIViewController>& controller);

  std::shared_ptr<UIWindowScene> windowScene() const { return windowScene_.lock(); }
  // Leaves the windows of the old scene and joins those of the new one (none allowed).
  void setWindowScene(const std::shared_ptr<UIWindowScene>& scene);

  // Shows the window and makes it the key window.
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  // Keeps the root view controller's view, and the views of presented controllers, at the
  // window's bounds.
  void layoutSubviews() override;
  // The window scene.
  std::shared_ptr<UIResponder> nextResponder() const override;

 private:
  std::shared_ptr<UIViewController> rootViewController_;
  std::weak_ptr<UIWindowScene> windowScene_;
};
