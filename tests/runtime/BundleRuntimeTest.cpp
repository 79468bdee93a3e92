#include "runtime/BundleRuntime.h"

#include <gtest/gtest.h>

#include "ios/Video/RCTVideo.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"

namespace {

class FixedBundle : public ScriptRuntimeDelegate {
 public:
  explicit FixedBundle(std::optional<NSURL> url) : url_(std::move(url)) {}
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override {
    ++asked;
    return url_;
  }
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

  runtime->removeView(*first);
  EXPECT_EQ(runtime->viewForTag(*first), nullptr);
  EXPECT_EQ(video->superview(), nullptr);
  EXPECT_EQ(video->hostViewController(), nullptr);
}
