#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/UIKit/UIModalPresentationStyle.h"
#include "platform/UIKit/UIResponder.h"
#include "platform/UIKit/UIView.h"

// A view controller, made with std::make_shared. It holds its root view and its child
// controllers strongly, its parent and the controller presenting it weakly, and the
// controller it presents strongly until the dismissal completes. Used on the main queue.
//
// Presentation and dismissal, animated or not, finish on a later main-queue job, as the
// device finishes them after the transition:
//   presentViewController:  at once  presentedViewController() answers the new controller,
//                                    the presented view is put in the presenting view's
//                                    window (full screen: the window's bounds), and the
//                                    presented controller hears viewWillAppear;
//                           later    viewDidAppear, then the completion.
//   dismissViewController:  at once  viewWillDisappear;
//                           later    the presented view leaves its superview, the link is
//                                    cut, viewDidDisappear, then the completion.
// A controller that already presents one refuses a second presentation (the completion
// does not run), as the device does; a dismissal with nothing presented runs its
// completion on the next job.
class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
 public:
  using Completion = std::function<void()>;

  UIViewController() = default;
  ~UIViewController() override;
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  // The root view, made by loadView on first use (then viewDidLoad runs).
  std::shared_ptr<UIView> view();
  // Replaces the root view; the new one answers this controller as its next responder.
  void setView(const std::shared_ptr<UIView>& view);
  bool isViewLoaded() const { return view_ != nullptr; }
  std::shared_ptr<UIView> viewIfLoaded() const { return view_; }

  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const {
    return children_;
  }
  std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
  // Appends `child`, first taking it from its current parent; calls the child's
  // willMoveToParentViewController with this controller. The caller adds its view and
  // then calls didMoveToParentViewController, as on the device.
  void addChildViewController(const std::shared_ptr<UIViewController>& child);
  // Takes this controller from its parent and calls didMoveToParentViewController(null).
  // The view stays where it is; the caller removes it.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent);
  virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent);

  UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) {
    modalPresentationStyle_ = style;
  }
  void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                             Completion completion);
  void dismissViewControllerAnimated(bool animated, Completion completion);
  std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

  // The presenting controller when presented, otherwise the superview of the root view.
  std::shared_ptr<UIResponder> nextResponder() const override;

 private:
  std::shared_ptr<UIView> view_;
  std::vector<std::shared_ptr<UIViewController>> children_;
  std::weak_ptr<UIViewController> parent_;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::Automatic;
};
