/*
 * Roots a view tree in a scene, fits controllers' views to the window, and records the process's
 * key window in one static slot. That slot and the scene's list are weak, so neither keeps a
 * window alive. Joining a scene or becoming key uses shared_from_this, so a shared_ptr must
 * already own the window.
 */
#include "platform/UIKit/UIWindow.h"

#include <algorithm>

namespace {
std::weak_ptr<UIWindow>& keyWindowSlot() {
  static std::weak_ptr<UIWindow> window;
  return window;
}
}  // namespace

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
  setHidden(true);
}

UIWindow::~UIWindow() = default;

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
  if (controller == rootViewController_) return;
  if (rootViewController_) {
    // viewIfLoaded avoids loading a view just to remove it, and a view that has moved elsewhere is
    // left alone.
    if (auto old = rootViewController_->viewIfLoaded(); old && old->superview().get() == this) {
      old->removeFromSuperview();
    }
  }
  rootViewController_ = controller;
  if (controller) {
    auto view = controller->view();
    view->setFrame(bounds());
    addSubview(view);
  }
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene) {
  if (auto old = windowScene_.lock()) {
    auto& list = old->windows_;
    // Expired entries are swept out too. Setting the same scene again moves the window to the end:
    // for A, [A, B] becomes [B, A].
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const auto& weak) {
                                auto window = weak.lock();
                                return !window || window.get() == this;
                              }),
               list.end());
  }
  windowScene_ = scene;
  if (scene) {
    scene->windows_.push_back(std::static_pointer_cast<UIWindow>(shared_from_this()));
  }
}

void UIWindow::makeKeyAndVisible() {
  setHidden(false);
  keyWindowSlot() = std::static_pointer_cast<UIWindow>(shared_from_this());
}

bool UIWindow::isKeyWindow() const {
  return keyWindowSlot().lock().get() == this;
}

void UIWindow::layoutSubviews() {
  // The root view controller's view, and the views of controllers presented full screen over
  // it, cover the window.
  const auto subviews = this->subviews();
  for (const auto& view : subviews) {
    // A controller's root view answers that controller here; a plain subview answers this window
    // and keeps its frame.
    if (std::dynamic_pointer_cast<UIViewController>(view->nextResponder())) {
      view->setFrame(bounds());
    }
  }
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const {
  return windowScene_.lock();
}
