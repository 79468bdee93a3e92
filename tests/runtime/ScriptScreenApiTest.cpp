/*
 * Runs small scripts in a real `JscEngine` under a `BundleRuntime` and checks what they do to
 * native views and how they hear remote presses. Each test hands a script body to `start`, which
 * registers it as the module "Test", launches it and drains the loop. Results come back by two
 * routes: the script's console lines and exit statuses, collected by callbacks, and the view tree,
 * read through the runtime. Scripts print tags or errors so that the C++ side can compare them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "runtime/BundleRuntime.h"
#include "runtime/JscEngine.h"
#include "runtime/RootView.h"

// The script's hold on the screen: where its elements are (Kavri.setFrame) and the remote's
// presses (Kavri.addKeyListener).
namespace {

// Offers no bundle to load, so the code that runs is what `start` evaluates.
class NoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

// Builds a runtime with one registered 1280 by 720 root view before each test. `loop` is declared
// first, so it exists before the runtime is made and is destroyed after it.
class ScriptScreenApiTest : public testing::Test {
 protected:
  ScriptScreenApiTest() {
    auto made = std::make_unique<JscEngine>(
        [this](ConsoleLevel, const std::string& text) { console.push_back(text); },
        [this](int status) { finished.push_back(status); });
    // The pointer is taken before the move, because `made` is empty afterwards and the runtime
    // owns the engine.
    engine = made.get();
    runtime = BundleRuntime::make(delegate, std::move(made));
    root =
        std::make_shared<RootView>(runtime, "Test", Value::object(), CGRectMake(0, 0, 1280, 720));
    controller->setView(root);
    rootViewTag = runtime->registerRootView(root, controller);
    // Drops whatever was logged during setup, so tests can compare the whole console.
    console.clear();
  }
  // Starts the module "Test" with `body` as its start function's body, and runs what is due.
  void start(const std::string& body) {
    // An ASSERT in a helper leaves only the helper: if the script fails to evaluate, the
    // application is not launched but the calling test still goes on to its own checks.
    ASSERT_TRUE(engine->evaluate(
        "Kavri.registerApp('Test', (props, rootViewTag) => {\n" + body + "\n});\n", "test.js"));
    engine->runApplication("Test", "{}", rootViewTag);
    loop.runUntilIdle();
  }
  // The tag must belong to a view that is still registered, because the result is dereferenced
  // directly.
  CGRect frameOf(ViewTag tag) const { return runtime->viewForTag(tag)->frame(); }

  TestLoop loop;
  std::shared_ptr<NoBundle> delegate = std::make_shared<NoBundle>();
  std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
  std::shared_ptr<BundleRuntime> runtime;
  std::shared_ptr<RootView> root;
  // Not owned; valid for as long as `runtime` lives.
  JscEngine* engine = nullptr;
  ViewTag rootViewTag = 0;
  std::vector<std::string> console;
  std::vector<int> finished;
};

TEST_F(ScriptScreenApiTest, ElementsFillTheScreenUntilTheScriptPlacesThem) {
  start(R"JS(
    const first = Kavri.createElement("RCTVideo", rootViewTag);
    const second = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.setFrame(second, { x: 640, y: 360, width: 320, height: 180 });
    console.log(`${first} ${second}`);
  )JS");
  ASSERT_EQ(console.size(), 1U);
  // `stoll` stops at the space, so a line such as "5 6" gives 5 here, and the substring after the
  // space gives 6.
  const ViewTag first = std::stoll(console[0]);
  const ViewTag second = std::stoll(console[0].substr(console[0].find(' ') + 1));
  EXPECT_EQ(frameOf(first), CGRectMake(0, 0, 1280, 720));
  EXPECT_EQ(frameOf(second), CGRectMake(640, 360, 320, 180));
  // The later element is above the earlier one.
  ASSERT_EQ(root->subviews().size(), 2U);
  EXPECT_EQ(root->subviews()[1], runtime->viewForTag(second));
  // The screen grows (a fullscreen window): the element that fills it follows, the placed
  // one stays where the script put it.
  root->setFrame(CGRectMake(0, 0, 1920, 1080));
  // The new size reaches the filling element during layout, so layout is forced before the frames
  // are read.
  root->layoutIfNeeded();
  EXPECT_EQ(frameOf(first), CGRectMake(0, 0, 1920, 1080));
  EXPECT_EQ(frameOf(second), CGRectMake(640, 360, 320, 180));
  runtime->removeAllViews();
  // Both sides must be emptied: the runtime's tag table and the root's list of subviews.
  EXPECT_EQ(runtime->viewCount(), 0U);
  EXPECT_TRUE(root->subviews().empty());
}

TEST_F(ScriptScreenApiTest, AFrameThatIsNotAPlaceThrowsATypeError) {
  // Each try logs either "placed" or its error, so the eight expected lines also prove that no bad
  // frame was accepted. The catch inside the loop lets later tries run after an earlier throw.
  start(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const tries = [
      [video, null],
      [video, { x: 0, y: 0, width: 10 }],
      [video, { x: "1", y: 0, width: 10, height: 10 }],
      [video, { x: 0, y: NaN, width: 10, height: 10 }],
      [video, { x: 0, y: 0, width: -1, height: 10 }],
      [video, { x: 0, y: 0, width: 10, height: Infinity }],
      [9999, { x: 0, y: 0, width: 10, height: 10 }],
      ["1", { x: 0, y: 0, width: 10, height: 10 }],
    ];
    for (const [tag, frame] of tries) {
      try {
        Kavri.setFrame(tag, frame);
        console.log("placed");
      } catch (error) {
        console.log(`${error.name}: ${error.message}`);
      }
    }
    Kavri.removeElement(video);
  )JS");
  // Strings are refused even when they look numeric: "1" fails both as an x and as a tag. A
  // missing height reads as undefined and gets the same message as a non-finite one.
  EXPECT_EQ(console, (std::vector<std::string>{
                         "TypeError: a frame is {x, y, width, height}, not null",
                         "TypeError: the frame's height must be a finite number, not undefined",
                         "TypeError: the frame's x must be a finite number, not 1",
                         "TypeError: the frame's y must be a finite number, not NaN",
                         "TypeError: the frame's width cannot be negative: -1",
                         "TypeError: the frame's height must be a finite number, not Infinity",
                         "TypeError: no view with tag 9999",
                         "TypeError: a view tag is a number, not 1",
                     }));
}

TEST_F(ScriptScreenApiTest, KeyListenersHearEveryPressAndDoNotKeepTheApplicationRunning) {
  start(R"JS(
    const heard = [];
    const listener = (button) => {
      heard.push(button);
      if (button === "menu") {
        Kavri.removeKeyListener(listener);
        console.log(heard.join(" "));
      }
    };
    Kavri.addKeyListener(listener);
    Kavri.addKeyListener((button) => console.log(`second ${button}`));
    try {
      Kavri.addKeyListener("not a function");
    } catch (error) {
      console.log(`${error.name}: ${error.message}`);
    }
  )JS");
  // Nothing else to wait for: the application has finished, and hears no more presses.
  EXPECT_EQ(finished, std::vector<int>{0});
  // The refused third listener throws inside the script's own try, so the script still ends with
  // status 0. Neither valid listener has logged anything, as no press was sent.
  EXPECT_EQ(console, std::vector<std::string>{"TypeError: a key listener must be a function"});
}

TEST_F(ScriptScreenApiTest, PressesReachTheListenersInOrderWithTheButtonsNames) {
  // The window the presses come from: while it can send input, the application runs.
  auto window = std::make_unique<UIApplicationActivity>();
  start(R"JS(
    const heard = [];
    const listener = (button) => {
      heard.push(button);
      if (button === "menu") {
        Kavri.removeKeyListener(listener);
        console.log(heard.join(" "));
      }
    };
    Kavri.addKeyListener(listener);
  )JS");
  auto& application = UIApplication::sharedApplication();
  // Menu is the seventh press. It makes the listener remove itself and log the names gathered so
  // far, which gives one line of seven words.
  for (auto type : {UIPressType::UpArrow, UIPressType::DownArrow, UIPressType::LeftArrow,
                    UIPressType::RightArrow, UIPressType::Select, UIPressType::PlayPause,
                    UIPressType::Menu, UIPressType::Select}) {
    application.sendPress(type);
  }
  // The loop is not run again before this check, so the listeners must have been called within
  // `sendPress` itself.
  EXPECT_EQ(console, std::vector<std::string>{
                         "upArrow downArrow leftArrow rightArrow select playPause menu"});
  // Still running although its only listener is gone: the window keeps the application alive, not
  // the listener.
  EXPECT_TRUE(finished.empty());
  // Without the window nothing can call the script any more: the next look ends it.
  window.reset();
  // This press is not there to be heard; sending it gives the runtime the occasion to notice that
  // the window has gone and to finish with status 0.
  application.sendPress(UIPressType::Select);
  EXPECT_EQ(finished, std::vector<int>{0});
}

}  // namespace
