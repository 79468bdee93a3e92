/*
 * Loads a root view on demand, maintains parent and child links, and runs presentations in two
 * steps: the will-callbacks come at once, while the did-callbacks and completions are posted to
 * the main queue. Presenting links the controllers and places the view immediately, but a
 * dismissal leaves both in place until its posted job. The presenter owns the presented controller
 * through presented_; presenting_ is the weak way back.
 */
#include "platform/UIKit/UIViewController.h"

#include <algorithm>

#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/core/Dispatch.h"

UIViewController::~UIViewController() {
  for (auto& child : children_) child->parent_.reset();
  if (presented_) presented_->presenting_.reset();
}

std::shared_ptr<UIView> UIViewController::view() {
  if (!view_) {
    // view_ is still null here, so an override of loadView must install its view with setView;
    // calling view() from it would recurse. viewDidLoad runs after view_ is set and may call
    // view().
    loadView();
    if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
    viewDidLoad();
  }
  return view_;
}

void UIViewController::loadView() {
  setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
}

void UIViewController::setView(const std::shared_ptr<UIView>& view) {
  // The old view must drop its back link, or its responder chain would still lead to this
  // controller.
  if (view_) view_->viewController_.reset();
  view_ = view;
  if (view_) view_->viewController_ = weak_from_this();
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
  if (!child || child.get() == this) return;
  auto keep = child;
  if (auto old = keep->parent_.lock()) {
    if (old.get() == this) return;
    keep->removeFromParentViewController();
  }
  // Called before parent_ is set, so the child has no parent during this call.
  keep->willMoveToParentViewController(shared_from_this());
  keep->parent_ = weak_from_this();
  children_.push_back(std::move(keep));
}

void UIViewController::removeFromParentViewController() {
  auto keep = shared_from_this();  // the parent may hold the last reference
  auto parent = parent_.lock();
  parent_.reset();
  if (parent) {
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  }
  didMoveToParentViewController(nullptr);
}

void UIViewController::willMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}
void UIViewController::didMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, Completion completion) {
  assertMainQueue();
  if (!controller || presented_ || controller->presenting_.lock()) return;
  presented_ = controller;
  controller->presenting_ = weak_from_this();
  auto presentedView = controller->view();
  // view() loads this controller's own view if needed. Outside a window the presented view is only
  // sized to the screen, not added anywhere.
  auto window = view()->window();
  if (window) {
    window->addSubview(presentedView);
    presentedView->setFrame(window->bounds());
  } else {
    presentedView->setFrame(UIScreen::mainScreen().bounds());
  }
  controller->viewWillAppear(animated);
  DispatchQueue::main().async([controller, animated, completion = std::move(completion)] {
    controller->viewDidAppear(animated);
    if (completion) completion();
  });
}

void UIViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
  assertMainQueue();
  // Asked of the presented controller itself, the request goes to its presenter.
  auto presenter = presented_ ? shared_from_this() : presenting_.lock();
  // If A presents B and B presents C, a call on B dismisses C; a call on C, which presents
  // nothing, goes to B and dismisses C too.
  auto controller = presenter ? presenter->presented_ : nullptr;
  if (!controller) {
    if (completion) DispatchQueue::main().async(std::move(completion));
    return;
  }
  controller->viewWillDisappear(animated);
  std::weak_ptr<UIViewController> weakPresenter = presenter;
  DispatchQueue::main().async(
      [weakPresenter, controller, animated, completion = std::move(completion)] {
        auto presenter = weakPresenter.lock();
        // The presenter may be gone by now, as the job holds it weakly. The captured controller
        // outlives the cut link and can still receive the callbacks below.
        if (presenter && presenter->presented_ == controller) presenter->presented_.reset();
        controller->presenting_.reset();
        if (auto view = controller->viewIfLoaded()) view->removeFromSuperview();
        controller->viewDidDisappear(animated);
        if (completion) completion();
      });
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
  if (auto presenter = presenting_.lock()) return presenter;
  return view_ ? view_->superview() : nullptr;
}
