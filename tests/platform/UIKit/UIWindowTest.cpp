/*
 * Checks what a window adds to a view: a root controller whose view fills it, key status and
 * membership of a scene. Each of these replaces an earlier holder, so the tests look at both the
 * old and the new side. Scenes list their windows without owning them.
 */
#include <gtest/gtest.h>

#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIWindow.h"

using Windows = std::vector<std::shared_ptr<UIWindow>>;

TEST(UIWindow, RootControllerViewFillsTheWindowAndFollowsItsSize) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto first = std::make_shared<UIViewController>();
  window->setRootViewController(first);
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{first->view()}));
  EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 1920, 1080));

  window->setFrame(CGRectMake(0, 0, 1280, 720));
  // The root view takes the new size in the layout pass, so the frame is read only after it.
  window->layoutIfNeeded();
  EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 1280, 720));

  auto second = std::make_shared<UIViewController>();
  // Replacing the root must also take the old controller's view out, or both would stay stacked in
  // the window.
  window->setRootViewController(second);
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{second->view()}));
}

TEST(UIWindow, OneKeyWindowAtATime) {
  auto a = std::make_shared<UIWindow>();
  auto b = std::make_shared<UIWindow>();
  EXPECT_TRUE(a->isHidden());
  a->makeKeyAndVisible();
  EXPECT_TRUE(a->isKeyWindow());
  EXPECT_FALSE(a->isHidden());
  // Making b key takes key status from a, with no call on a itself.
  b->makeKeyAndVisible();
  EXPECT_FALSE(a->isKeyWindow());
  EXPECT_TRUE(b->isKeyWindow());
}

TEST(UIWindow, JoinsAndLeavesTheWindowsOfItsScene) {
  auto first = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1920, 1080));
  auto second = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1280, 720));
  auto a = std::make_shared<UIWindow>();
  auto b = std::make_shared<UIWindow>();
  a->setWindowScene(first);
  b->setWindowScene(first);
  EXPECT_EQ(first->windows(), (Windows{a, b}));
  EXPECT_EQ(a->windowScene(), first);

  // A window belongs to one scene at a time: joining the second leaves the first, and a null
  // scene, as used further down, just leaves.
  a->setWindowScene(second);
  EXPECT_EQ(first->windows(), (Windows{b}));
  EXPECT_EQ(second->windows(), (Windows{a}));

  b.reset();  // the scene does not keep windows alive
  EXPECT_TRUE(first->windows().empty());
  a->setWindowScene(nullptr);
  EXPECT_TRUE(second->windows().empty());
  EXPECT_EQ(second->coordinateSpace().bounds, CGRectMake(0, 0, 1280, 720));
}
