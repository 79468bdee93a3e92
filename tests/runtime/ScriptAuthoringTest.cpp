/*
 * Runs small scripts on the JavaScript engine and checks what their author would read or hear:
 * stack positions, error texts, console formatting and the delivery of events. Most tests give a
 * script body to the inherited run(), which drives the virtual clock, and then compare the
 * recorded console lines. The listener and key tests use start() instead, so that the application
 * is still running when the C++ side sends events or presses into it. Where a test has to call
 * back into the script later, the body leaves closures on globalThis.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "tests/runtime/JscHarness.h"

// What a script's author meets: stacks named by the source map, readable console lines,
// listeners that add up, keys that repeat and are let go, and errors that say what to do.
namespace {

// The harness is a base class, so tests use its console, loop and engine directly; it is built
// before media and destroyed after it.
class ScriptAuthoringTest : public testing::Test, public JscHarness {
 protected:
  // The current engine is static state that would carry over into the next test. The destructor
  // body runs before the members go, so media still exists at this point.
  ~ScriptAuthoringTest() override { MediaEngine::setCurrent(nullptr); }
  std::shared_ptr<SimulatedEngine> media = SimulatedEngine::install();
};

// The bundle "file:///app/dist/app.js" made from "/app/src/app.ts": its line 2 (the first
// line of a test's body) came from line 20 column 3, but from column 39 (the call of Error
// below) from line 21 column 9 and from column 40 on from line 22 column 1; its lines 3, 4,
// 5 came from lines 30, 40, 50, column 3.
constexpr const char* kBundleURL = "file:///app/dist/app.js";
// Passed as the trailer, it lands after the line that closes the start function, so the body's
// line numbers do not shift.
constexpr const char* kInlineMap =
    "//# sourceMappingURL=data:application/json;base64,"
    "eyJ2ZXJzaW9uIjozLCJzb3VyY2VzIjpbIi4uL3NyYy9hcHAudHMiXSwibmFtZXMiOltdLCJtYXBwaW5ncyI6IkFBU0"
    "E7QUFVRSxzQ0FDTSxDQUNSO0FBUUU7QUFVQTtBQVVBO0FBVUYifQ==\n";

}  // namespace

TEST_F(ScriptAuthoringTest, EveryStackNamesTheSourceFileLineAndColumn) {
  // The body begins right after the opening parenthesis: a line break there would push each
  // statement one bundle line down, away from its mapping.
  run(R"JS(  const boom = () => { throw new Error("boom"); };
  try { boom(); } catch (e) { console.log(e.stack.split("\n").slice(0, 2).join(" | "), e.line, e.column); }
  console.trace("here", { at: 4 });
  setTimeout(() => boom(), 5);)JS",
      kBundleURL, kInlineMap);
  EXPECT_EQ(console,
            (std::vector<std::string>{
                "boom@/app/src/app.ts:21:9 | @/app/src/app.ts:30:3 21 9",
                "E: Trace: here {\"at\":4}\n    @/app/src/app.ts:40:3",
                "E: Uncaught Error: boom\n    boom@/app/src/app.ts:21:9\n    @/app/src/app.ts:50:3",
            }));
  // The error thrown in the timer is uncaught and ends the application with status 1.
  EXPECT_EQ(finished, std::vector<int>{1});
}

TEST_F(ScriptAuthoringTest, ErrorsTheEngineThrowsAreMappedWhereTheyArePrinted) {
  run(R"JS(  const o = null;
  setTimeout(() => o.x, 1);)JS",
      kBundleURL, kInlineMap);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_TRUE(console[0].starts_with("E: Uncaught TypeError: ")) << console[0];
  EXPECT_TRUE(console[0].ends_with("\n    @/app/src/app.ts:30:3")) << console[0];
}

TEST_F(ScriptAuthoringTest, ARejectionNamesThePlaceInTheSourceThatSentTheCommand) {
  run(R"JS(  const video = Kavri.createElement("RCTVideo", rootViewTag);
  Kavri.VideoManager.getCurrentPosition(video);)JS",
      kBundleURL, kInlineMap);
  EXPECT_EQ(console,
            std::vector<std::string>{"E: Uncaught (in promise) PLAYER_NOT_AVAILABLE from "
                                     "VideoManager.getCurrentPosition (app.ts:30:3): Player is not "
                                     "initialized."});
}

TEST_F(ScriptAuthoringTest, ABundleWhoseMapCannotBeReadSaysSoAndKeepsItsOwnFrames) {
  run("  setTimeout(() => { throw new Error(\"x\"); }, 1);", kBundleURL,
      "//# sourceMappingURL=app.js.map\n");
  ASSERT_EQ(console.size(), 2u);
  // The map's relative name is resolved against the bundle's URL, which puts app.js.map beside
  // /app/dist/app.js.
  EXPECT_EQ(
      console[0],
      "W: [warning] cannot read the source map /app/dist/app.js.map (stacks name the bundle)");
  EXPECT_EQ(console[1], "E: Uncaught Error: x\n    @file:///app/dist/app.js:2:37");
}

// `engines` holds an error the engine raised rather than one the script constructed; it must still
// belong to the TypeError that scripts see.
TEST_F(ScriptAuthoringTest, WrappedErrorConstructorsKeepTheirIdentity) {
  run(R"JS(
    class Mine extends Error {
      constructor() { super("mine"); this.name = "Mine"; }
    }
    const engines = (() => { try { null.x; } catch (e) { return e; } })();
    console.log(new TypeError("t") instanceof TypeError, new TypeError("t") instanceof Error,
                engines instanceof TypeError, engines.constructor === TypeError,
                new Mine() instanceof Mine, new Mine() instanceof Error, String(new Mine()),
                Error("called") instanceof Error, Object.getPrototypeOf(RangeError) === Error,
                new AggregateError([1], "all").errors.length, TypeError.name, Error.length);
  )JS");
  // The 1 before TypeError is the length of the AggregateError's list; the last 1 is the parameter
  // count of Error.
  EXPECT_EQ(console,
            std::vector<std::string>{"true true true true true true Mine: mine true true 1 "
                                     "TypeError 1"});
}

TEST_F(ScriptAuthoringTest, ConsoleShowsMapsSetsErrorsAndClassInstances) {
  run(R"JS(
    class Point { constructor(x, y) { this.x = x; this.y = y; } }
    console.log(new Map([["k", 1], ["j", { a: [1] }]]), new Set([1, "a"]));
    console.log({ e: new RangeError("r"), m: new Map(), s: new Set() });
    console.log(new Point(1, 2), [new Point(3, 4)], new Map([[{ id: 1 }, new Point(0, 0)]]));
    console.log([undefined, () => 1], { f: function named() {} }, { d: new Date(0) });
    console.log(1, true, null, undefined, "s", { a: "b" }, [1, [2]], Object.create(null));
    const cycle = {}; cycle.self = cycle;
    console.log(new Error("top").message, cycle);
  )JS");
  // Strings are bare as direct arguments but quoted inside a container. Nested values follow JSON
  // where it has an answer, so undefined in an array is null and a date its ISO string, while
  // functions, errors, maps, sets and class instances get a form of their own. The cycle has no
  // JSON form and falls back to its string conversion.
  EXPECT_EQ(
      console,
      (std::vector<std::string>{
          R"(Map(2) {"k" => 1, "j" => {"a":[1]}} Set(2) {1, "a"})",
          R"({"e":[RangeError: r],"m":Map(0) {},"s":Set(0) {}})",
          R"(Point {"x":1,"y":2} [Point {"x":3,"y":4}] Map(1) {{"id":1} => Point {"x":0,"y":0}})",
          R"([null,[Function anonymous]] {"f":[Function named]} {"d":"1970-01-01T00:00:00.000Z"})",
          R"(1 true null undefined s {"a":"b"} [1,[2]] {})",
          "top [object Object]",
      }));
}

// A plain TEST, because the fixture is itself a harness: each case needs a fresh one, and two may
// not exist at once.
TEST(ScriptAuthoring, AWrongApplicationNameSaysWhatWasRegisteredAndHowToChoose) {
  const struct {
    const char* bundle;
    const char* told;
  } cases[] = {
      {"Kavri.registerApp('MyTvApp', () => {});",
       "registered \"MyTvApp\". kavri-app runs \"KavriApp\" unless --module NAME names another: "
       "run it with --module MyTvApp, or register it as \"KavriApp\"."},
      {"Kavri.registerApp('A', () => {}); Kavri.registerApp('B', () => {});",
       "registered \"A\", \"B\". kavri-app runs \"KavriApp\" unless --module NAME names another: "
       "choose one with --module NAME, or register one as \"KavriApp\"."},
      {"", "registered no application: call Kavri.registerApp(\"KavriApp\", start)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    JscHarness harness;
    // Evaluates directly, since start() would add a registration of its own to the names in the
    // message.
    ASSERT_TRUE(harness.engine->evaluate(c.bundle, "app.js"));
    harness.engine->runApplication("KavriApp", "{}", harness.rootViewTag);
    ASSERT_EQ(harness.console.size(), 1u);
    const std::string expected =
        std::string("E: Uncaught Error: No application registered as \"KavriApp\": the bundle ") +
        c.told;
    // A stack may follow the message after a line break, so the comparison stops at the first one.
    EXPECT_EQ(harness.console[0].substr(0, harness.console[0].find('\n')), expected);
  }
}

// `first` is added twice for onVideoProgress yet heard once, and one removal takes it away.
// Removing without a function drops the event's listeners together, and removing one that is
// already gone does nothing.
TEST_F(ScriptAuthoringTest, ListenersAddUpAreCalledInOrderAndGoOneByOne) {
  ASSERT_TRUE(start(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const on = (fn) => Kavri.addListener(video, "onVideoProgress", fn);
    const off = (fn) => Kavri.removeListener(video, "onVideoProgress", fn);
    const first = ({ currentTime }) => console.log(`first ${currentTime}`);
    const third = () => console.log("third");
    const second = ({ currentTime }) => {
      console.log("second");
      if (currentTime === 1) off(third);  // removed during the delivery: it does not hear it
    };
    on(first); on(second); on(third); on(first);
    Kavri.addListener(video, "onVideoLoad", first);
    Kavri.addListener(video, "onVideoLoad", third);
    Kavri.removeListener(video, "onVideoLoad");
    globalThis.next = () => { off(first); on(third); };
    globalThis.last = () => { off(second); off(third); off(third); };
    console.log(String(video));
    setTimeout(() => {}, 1000);  // keeps the application running while the test emits
  )JS"));
  ASSERT_EQ(console.size(), 1u);
  // The script logged the view's tag, which leads to the native component.
  auto video = std::dynamic_pointer_cast<RCTVideo>(runtime->viewForTag(std::stol(console[0])));
  ASSERT_TRUE(video);
  console.clear();
  // The component has one callback per event: none for onVideoLoad, whose listeners all went.
  EXPECT_FALSE(video->onVideoLoad());
  ASSERT_TRUE(video->onVideoProgress());
  // Three listeners share one kept value, because they are reached through the component's single
  // callback.
  EXPECT_EQ(engine->keptValues(), 1u);

  // With currentTime 1, `second` removes `third` before its turn comes, so two lines are expected
  // and not three.
  video->onVideoProgress()(Value{{"currentTime", 1}});
  loop.runUntilIdle();
  EXPECT_EQ(console, (std::vector<std::string>{"first 1", "second"}));
  console.clear();

  // A separate script can reach next() because the body put it on globalThis. It drops `first` and
  // adds `third` again, now behind `second`.
  ASSERT_TRUE(engine->evaluate("next();", "more.js"));
  video->onVideoProgress()(Value{{"currentTime", 2}});
  loop.runUntilIdle();
  EXPECT_EQ(console, (std::vector<std::string>{"second", "third"}));

  // When the last listener goes, the component's callback is cleared and the kept value is
  // released.
  ASSERT_TRUE(engine->evaluate("last();", "more.js"));
  EXPECT_FALSE(video->onVideoProgress());
  EXPECT_EQ(engine->keptValues(), 0u);

  // The script catches the error itself, so evaluate still succeeds. The console also holds the
  // two earlier lines, hence back().
  ASSERT_TRUE(
      engine->evaluate("try { Kavri.removeListener(" + std::to_string(*video->viewTag()) +
                           ", 'onVideoProgress', 'x'); } catch (e) { console.log(e.message); }",
                       "more.js"));
  EXPECT_EQ(console.back(), "a listener of onVideoProgress is a function, not x");
}

TEST_F(ScriptAuthoringTest, KeysSayWhetherTheyRepeatAndAreHeardWhenLetGo) {
  auto window = std::make_unique<UIApplicationActivity>();
  ASSERT_TRUE(start(R"JS(
    Kavri.addKeyListener((button, press) => console.log(`${button} ${JSON.stringify(press)}`));
    const up = (button, { repeatCount }) => console.log(`up ${button} ${repeatCount}`);
    Kavri.addKeyUpListener(up);
    Kavri.addKeyUpListener((button) => { if (button === "menu") Kavri.removeKeyUpListener(up); });
  )JS"));
  auto& application = UIApplication::sharedApplication();
  // The second argument is the repeat count: 0 for the first press, and `repeat` is true from 1
  // on. The release passes on the count it is given, here 2.
  application.sendPress(UIPressType::RightArrow);
  application.sendPress(UIPressType::RightArrow, 1);
  application.sendPress(UIPressType::RightArrow, 2);
  application.sendRelease(UIPressType::RightArrow, 2);
  application.sendPress(UIPressType::Select);
  application.sendRelease(UIPressType::Select, 0);
  // `up` was added before the listener that removes it, so it still hears this release and misses
  // the one of select that follows.
  application.sendRelease(UIPressType::Menu, 0);
  application.sendRelease(UIPressType::Select, 0);
  // The test does not run the loop, so these lines have to arrive within the send calls.
  EXPECT_EQ(console, (std::vector<std::string>{
                         R"(rightArrow {"repeat":false,"repeatCount":0})",
                         R"(rightArrow {"repeat":true,"repeatCount":1})",
                         R"(rightArrow {"repeat":true,"repeatCount":2})",
                         "up rightArrow 2",
                         R"(select {"repeat":false,"repeatCount":0})",
                         "up select 0",
                         "up menu 0",
                     }));
}

TEST_F(ScriptAuthoringTest, AnElementRemovedWithItsParentTakesItsListenersAlong) {
  run(R"JS(
    const box = Kavri.createElement("UIView", rootViewTag);
    const image = Kavri.createElement("UIImageView", box);
    Kavri.addListener(image, "onImageLoad", () => console.log("never"));
    Kavri.addListener(image, "onImageError", () => console.log("never"));
    Kavri.removeElement(box);
    try {
      Kavri.addListener(image, "onImageLoad", () => {});
    } catch (error) {
      console.log(`${error.name}: ${error.message}`);
    }
  )JS");
  // The image has tag 3, after the root view and the box. Its tag is no longer valid once the box
  // is gone, so adding a listener throws.
  EXPECT_EQ(console, std::vector<std::string>{"TypeError: no view with tag 3"});
  // The script removed neither listener itself: removing the box released both, and the refused
  // call kept nothing.
  EXPECT_EQ(engine->keptValues(), 0u);
}
