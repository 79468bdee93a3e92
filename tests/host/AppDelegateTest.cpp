/*
 * Launches the application through its delegate inside the fixture's temporary bundle and checks
 * the window, root view, bundle URL and log that result. A test that wants a script calls
 * writeScriptBundle() before launch(), and the missing-bundle test leaves that call out.
 */
#include "host/AppDelegate.h"

#include "platform/UIKit/UIScreen.h"
#include "runtime/RootView.h"
#include "tests/host/HostFixture.h"

namespace {

class AppDelegateTest : public HostFixture {
 protected:
  // Calls the launch callback directly with empty options, after the delegate is set on the shared
  // application, so its effects can be checked as soon as this returns.
  std::shared_ptr<AppDelegate> launch() {
    auto delegate = std::make_shared<AppDelegate>();
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegate);
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(application, {}));
    return delegate;
  }
};

}  // namespace

TEST_F(AppDelegateTest, LaunchRunsKavriAppWithEmptyPropertiesInAKeyWindow) {
  writeScriptBundle();
  auto delegate = launch();
  EXPECT_EQ(delegate->moduleName(), "KavriApp");
  ASSERT_TRUE(delegate->initialProps().has_value());
  EXPECT_EQ(*delegate->initialProps(), Value::object());

  auto window = delegate->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  EXPECT_EQ(window->frame(), UIScreen::mainScreen().bounds());
  // The cast gives null when the controller's view is of another type, and the assertion then
  // stops the test before the pointer is used.
  auto rootView = std::dynamic_pointer_cast<RootView>(window->rootViewController()->view());
  ASSERT_NE(rootView, nullptr);
  EXPECT_EQ(rootView->moduleName(), "KavriApp");
  EXPECT_EQ(rootView->initialProperties(), Value::object());
  EXPECT_EQ(rootView->backgroundColor(), UIColor::whiteColor());
  EXPECT_EQ(rootView->runtime(), delegate->runtime());

  ASSERT_FALSE(log.empty());
  // Checks the first captured line, so anything logged earlier in the launch fails this test.
  EXPECT_EQ(log.front().message, "Running \"KavriApp\" with {}");
}

TEST_F(AppDelegateTest, BundleIsTheMainBundlesMainJsbundleWhicheverRuntimeAsks) {
  const auto path = writeScriptBundle();
  auto delegate = launch();
  const auto expected = NSURL::fileURLWithPath(path.string());
  EXPECT_EQ(delegate->getBundleURL(), expected);
  EXPECT_EQ(delegate->runtime()->bundleURL(), expected);
  // A second runtime, not the delegate's own, must get the same URL.
  auto other = BundleRuntime::make(nullptr);
  EXPECT_EQ(delegate->bundleURLForRuntime(*other), expected);
}

TEST_F(AppDelegateTest, MissingBundleGivesNoURLAndSaysSo) {
  auto delegate = launch();
  EXPECT_EQ(delegate->getBundleURL(), std::nullopt);
  EXPECT_EQ(delegate->runtime()->bundleURL(), std::nullopt);
  ASSERT_NE(delegate->window(), nullptr);  // the screen is still built
  // The whole log is searched because the error need not come first.
  bool said = false;
  for (const auto& line : log) {
    said = said ||
           (line.level == LogLevel::Error && line.message == "No script bundle: nothing to run.");
  }
  EXPECT_TRUE(said);
}
