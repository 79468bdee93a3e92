/*
 * Builds small trees of views and controllers and checks two walks up them: the full responder
 * chain from a leaf view to the application delegate, and the search for the nearest view
 * controller. A controller comes between its own view and that view's superview, so both walks
 * depend on where each controller's view is placed.
 */
#include <gtest/gtest.h>

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindow.h"

namespace {

// Being a UIResponder as well is what lets the delegate stand as the last link of the chain.
class ResponderDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                const UIApplicationLaunchOptions&) override {
    return true;
  }
};

}  // namespace

// window > root controller's view > plain view > child controller's view > leaf
TEST(ResponderChain, FollowsControllersSuperviewsWindowSceneApplicationAndDelegate) {
  auto& application = UIApplication::sharedApplication();
  // The application is shared by the whole process, so state from earlier tests is cleared before
  // the chain is built.
  application.reset();
  auto delegate = std::make_shared<ResponderDelegate>();
  application.setDelegate(delegate);

  auto scene = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1920, 1080));
  auto window = std::make_shared<UIWindow>(scene->coordinateSpace().bounds);
  window->setWindowScene(scene);
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  auto plain = std::make_shared<UIView>();
  root->view()->addSubview(plain);
  auto child = std::make_shared<UIViewController>();
  // The child is adopted first, then its view is placed, then it is told that the move is
  // complete. The view goes into plain and not straight into the root's view, so the chain must
  // pass from child to plain, not to its parent controller.
  root->addChildViewController(child);
  plain->addSubview(child->view());
  child->didMoveToParentViewController(root);
  auto leaf = std::make_shared<UIView>();
  child->view()->addSubview(leaf);

  struct Link {
    std::shared_ptr<UIResponder> from;
    std::shared_ptr<UIResponder> next;
  };
  const Link chain[] = {
      {leaf, child->view()},
      {child->view(), child},
      {child, plain},
      {plain, root->view()},
      {root->view(), root},
      {root, window},
      {window, scene},
      {scene, UIApplication::sharedApplicationPtr()},
      {UIApplication::sharedApplicationPtr(), delegate},
  };
  // Each link is checked on its own, so a broken one is reported by index and does not hide those
  // after it.
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    EXPECT_EQ(chain[i].from->nextResponder(), chain[i].next) << "link " << i;
  }
  application.reset();
  // The reset has dropped the delegate, so the chain now ends at the application.
  EXPECT_EQ(UIApplication::sharedApplicationPtr()->nextResponder(), nullptr);
}

// The lookup stops at the first view controller and never climbs past a window.
TEST(ResponderChain, NearestViewControllerIsFoundThroughViewsOnly) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1920, 1080));
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  auto middle = std::make_shared<UIView>();
  auto leaf = std::make_shared<UIView>();
  root->view()->addSubview(middle);
  middle->addSubview(leaf);
  EXPECT_EQ(leaf->traverseResponderChainForUIViewController(), root);
  EXPECT_EQ(middle->traverseResponderChainForUIViewController(), root);

  auto child = std::make_shared<UIViewController>();
  // middle leads to root by itself, so inner must stop at child, the nearer of the two controllers
  // above it.
  middle->addSubview(child->view());
  auto inner = std::make_shared<UIView>();
  child->view()->addSubview(inner);
  EXPECT_EQ(inner->traverseResponderChainForUIViewController(), child);

  auto loose = std::make_shared<UIView>();
  // A view outside a tree has nothing above it. The window has a root controller, but that lies
  // below it and so is not an answer.
  EXPECT_EQ(loose->traverseResponderChainForUIViewController(), nullptr);
  EXPECT_EQ(window->traverseResponderChainForUIViewController(), nullptr);  // next: a scene
}
