/*
 * Drives a runtime directly, with no script running, to check how it creates, finds and removes
 * tagged views. Each test declares its TestLoop first, so the loop outlives the runtime and views,
 * then makes the runtime from a delegate with a fixed answer. Registering a root view with its
 * controller yields the tag under which elements are then created.
 */
#include "runtime/BundleRuntime.h"

#include <gtest/gtest.h>

#include "ios/Video/RCTVideo.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "runtime/RootView.h"

namespace {

class FixedBundle : public ScriptRuntimeDelegate {
 public:
  explicit FixedBundle(std::optional<NSURL> url) : url_(std::move(url)) {}
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override {
    ++asked;
    return url_;
  }
  // Counts the calls, so a test can tell how often the runtime asked for the URL.
  int asked = 0;

 private:
  std::optional<NSURL> url_;
};

}  // namespace

TEST(BundleRuntime, MakesTaggedVideoViewsUnderARootAndReportsTheirHost) {
  TestLoop loop;
  auto delegate =
      std::make_shared<FixedBundle>(NSURL::fileURLWithPath("/nonexistent/main.jsbundle"));
  auto runtime = BundleRuntime::make(delegate);
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_FALSE(runtime->loadBundle());  // unreadable: logged, nothing runs

  auto controller = std::make_shared<UIViewController>();
  const ViewTag root = runtime->registerRootView(controller->view(), controller);
  const auto first = runtime->createView("RCTVideo", root);
  const auto second = runtime->createView("RCTVideo", root);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(runtime->createView("NoSuchElement", root), std::nullopt);
  EXPECT_EQ(runtime->createView("RCTVideo", root + 100), std::nullopt);  // no view has that tag

  auto video = std::dynamic_pointer_cast<RCTVideo>(runtime->viewForTag(*first));
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->viewTag(), *first);
  EXPECT_EQ(video->superview(), controller->view());
  EXPECT_EQ(video->hostViewController(), controller);

  // The local `video` pointer still owns the view, so its links to superview and controller can be
  // checked after the runtime has dropped it.
  runtime->removeView(*first);
  EXPECT_EQ(runtime->viewForTag(*first), nullptr);
  EXPECT_EQ(video->superview(), nullptr);
  EXPECT_EQ(video->hostViewController(), nullptr);
}

// An element removed before the script placed it leaves nothing behind in its root view (its
// memory stayed until the next layout, about 2.4 KB an element).
TEST(BundleRuntime, ARemovedElementLeavesNothingInItsRootView) {
  TestLoop loop;
  auto runtime = BundleRuntime::make(std::make_shared<FixedBundle>(std::nullopt));
  auto controller = std::make_shared<UIViewController>();
  auto rootView = std::make_shared<RootView>(runtime, "Test", Value::object(),
                                             CGRectMake(0, 0, 1920, 1080));
  controller->setView(rootView);
  const ViewTag root = runtime->registerRootView(rootView, controller);
  std::vector<ViewTag> tags;
  for (int i = 0; i < 100; ++i) tags.push_back(*runtime->createView("RCTVideo", root));
  EXPECT_EQ(rootView->followedCount(), 100U);
  // Placing one element takes it off the root's count, 100 to 99, so the removals below cover both
  // a placed element and 99 unplaced ones.
  EXPECT_FALSE(runtime->setViewFrame(tags[0], CGRectMake(0, 0, 10, 10)));  // placed
  EXPECT_EQ(rootView->followedCount(), 99U);
  // Held weakly, since a shared pointer here would itself keep the view alive and the expiry check
  // would fail.
  std::weak_ptr<UIView> last = runtime->viewForTag(tags.back());
  for (ViewTag tag : tags) runtime->removeView(tag);
  EXPECT_EQ(rootView->followedCount(), 0U);
  EXPECT_TRUE(last.expired());
}
