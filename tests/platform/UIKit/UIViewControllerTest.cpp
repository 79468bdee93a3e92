/*
 * Checks how view controllers load views, change parents and present one another, using
 * controllers that write their callbacks into one log. Sharing the log makes the order across
 * controllers and completion blocks comparable, not just the calls of one object. Links such as
 * parent, presenter and superview are asserted directly, while the log is compared as a whole at
 * the end of the child and presentation tests. Presentation needs a loop, because its completion
 * and the end of a dismissal arrive only when queued jobs run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/core/TestLoop.h"

namespace {

// Writes every overridable call into a shared log, prefixed with its name.
class RecordingController : public UIViewController {
 public:
  // The log is held by reference and must outlive the controller; the tests declare it first so
  // that it is destroyed last.
  RecordingController(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  // This and the other overrides do not call the base class, so the links the tests check must be
  // kept up without help from these callbacks.
  void viewDidLoad() override { log_.push_back(name_ + ".viewDidLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".viewWillAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".viewDidAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".viewWillDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".viewDidDisappear"); }
  void willMoveToParentViewController(const std::shared_ptr<UIViewController>& p) override {
    log_.push_back(name_ + ".willMove:" + (p ? "parent" : "none"));
  }
  void didMoveToParentViewController(const std::shared_ptr<UIViewController>& p) override {
    log_.push_back(name_ + ".didMove:" + (p ? "parent" : "none"));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST(UIViewController, ViewIsLoadedOnceAtScreenSizeAndAnswersItsController) {
  Strings log;
  auto controller = std::make_shared<RecordingController>("c", log);
  EXPECT_FALSE(controller->isViewLoaded());
  auto view = controller->view();
  // Asking again must give the same view; a second load would also add another viewDidLoad to the
  // log.
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(log, Strings{"c.viewDidLoad"});
  EXPECT_EQ(view->frame(), UIScreen::mainScreen().bounds());
  EXPECT_EQ(view->nextResponder(), controller);

  auto replacement = std::make_shared<UIView>();
  controller->setView(replacement);
  EXPECT_EQ(replacement->nextResponder(), controller);
  EXPECT_EQ(view->nextResponder(), nullptr);  // no longer a root view, no superview
}

TEST(UIViewController, ChildrenComeAndGoWithTheirCallbacks) {
  Strings log;
  auto parent = std::make_shared<RecordingController>("p", log);
  auto other = std::make_shared<RecordingController>("o", log);
  auto child = std::make_shared<RecordingController>("c", log);
  parent->addChildViewController(child);
  // Adding a child sends only willMove, so the caller reports didMove itself, as UIKit expects of
  // a container.
  child->didMoveToParentViewController(parent);
  EXPECT_EQ(parent->childViewControllers(),
            (std::vector<std::shared_ptr<UIViewController>>{child}));
  EXPECT_EQ(child->parentViewController(), parent);

  other->addChildViewController(child);  // moves it
  EXPECT_TRUE(parent->childViewControllers().empty());
  EXPECT_EQ(child->parentViewController(), other);

  child->removeFromParentViewController();
  EXPECT_TRUE(other->childViewControllers().empty());
  EXPECT_EQ(child->parentViewController(), nullptr);
  // The first two entries come from the add and the explicit call. Moving to the other parent
  // first detaches the child (didMove:none), then announces the new parent (willMove:parent). The
  // final removal adds the last didMove:none. No willMove:none is sent.
  EXPECT_EQ(log, (Strings{"c.willMove:parent", "c.didMove:parent", "c.didMove:none",
                          "c.willMove:parent", "c.didMove:none"}));
}

TEST(UIViewController, PresentationAndDismissalFinishOnALaterJobInOrder) {
  TestLoop loop;
  Strings log;
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto root = std::make_shared<RecordingController>("root", log);
  window->setRootViewController(root);
  auto shown = std::make_shared<RecordingController>("shown", log);
  // Drops what installing the root logged, so the final comparison starts at the presentation.
  log.clear();

  root->presentViewController(shown, true, [&] { log.push_back("presented"); });
  // The links and the view's place in the window are set before the loop has run.
  EXPECT_EQ(root->presentedViewController(), shown);
  EXPECT_EQ(shown->presentingViewController(), root);
  EXPECT_EQ(shown->view()->superview(), window);
  EXPECT_EQ(shown->view()->frame(), window->bounds());
  EXPECT_EQ(shown->nextResponder(), root);

  auto refused = std::make_shared<RecordingController>("refused", log);
  // The root is already presenting, so this request is ignored entirely: the final log has no view
  // load, no appearance callback and no completion for it.
  root->presentViewController(refused, true, [&] { log.push_back("refused presented"); });
  loop.runUntilIdle();
  EXPECT_EQ(root->presentedViewController(), shown);

  // The presented controller may dismiss itself. The link stays in place until the loop runs,
  // which the next check relies on.
  shown->dismissViewControllerAnimated(true, [&] { log.push_back("dismissed"); });
  EXPECT_EQ(root->presentedViewController(), shown);
  loop.runUntilIdle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(shown->presentingViewController(), nullptr);
  EXPECT_EQ(shown->view()->superview(), nullptr);

  // With nothing presented, the completion block still runs, so callers can depend on it.
  root->dismissViewControllerAnimated(true, [&] { log.push_back("nothing to dismiss"); });
  loop.runUntilIdle();
  EXPECT_EQ(log, (Strings{"shown.viewDidLoad", "shown.viewWillAppear", "shown.viewDidAppear",
                          "presented", "shown.viewWillDisappear", "shown.viewDidDisappear",
                          "dismissed", "nothing to dismiss"}));
}
