/*
 * Runs small scripts through the Duktape engine on a virtual clock and compares what they print
 * and the status they finish with. Harness hands the engine two callbacks that record console
 * lines and finish statuses, gives the engine to a BundleRuntime and registers a root view. Its
 * run() wraps a script body as an application, starts it and steps the clock from job to job.
 * Tests then read the recordings, or call the engine and the log function directly where no
 * application is needed.
 */
#include "runtime/DuktapeEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "runtime/BundleRuntime.h"

namespace {

// With no URL to load, the only scripts that run are those a test passes to evaluate().
class NoBundle : public ScriptRuntimeDelegate {
 public:
  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override { return std::nullopt; }
};

// A runtime with the JavaScript engine on the virtual clock. The console and the finish
// status are recorded; run() evaluates a script that registers the module "Test", starts
// it and drives the clock until the application finishes or nothing is left to run.
// One at a time: it owns the test loop.
class Harness {
 public:
  Harness() {
    // Both callbacks capture this, so they write into the vectors of this very Harness, which has
    // to stay in place while the engine can call them.
    auto engine = std::make_unique<DuktapeEngine>(
        [this](ConsoleLevel level, const std::string& text) {
          const char* prefix = level == ConsoleLevel::Log    ? ""
                               : level == ConsoleLevel::Warn ? "W: "
                                                             : "E: ";
          console.push_back(prefix + text);
        },
        [this](int status) { finished.push_back(status); });
    // Taken before the move below, which leaves the unique_ptr empty; the raw pointer is good only
    // while the runtime keeps the engine.
    this->engine = engine.get();
    runtime = BundleRuntime::make(delegate, std::move(engine));
    rootViewTag = runtime->registerRootView(controller->view(), controller);
    console.clear();  // the runtime's note that it has no bundle (none is needed here)
  }

  void run(const std::string& body) {
    const std::string source =
        "Kavri.registerApp('Test', function (props, rootViewTag) {\n" + body + "\n});\n";
    // A script that fails to evaluate has already been reported through the callbacks, so there is
    // no application to start.
    if (!engine->evaluate(source, "test.js")) return;
    engine->runApplication("Test", "{}", rootViewTag);
    loop.runUntilIdle();
    // Each step jumps exactly to the next job's time, so timers fire at their own moments without
    // real waiting. The status is checked before every step, so the clock stops where the
    // application ended.
    while (!engine->exitStatus()) {
      const auto next = loop.nextJobTime();
      if (!next) break;
      loop.advance(*next - loop.now());
    }
  }

  // Declared first so that it exists before the runtime is made and is destroyed after it.
  TestLoop loop;
  std::shared_ptr<NoBundle> delegate = std::make_shared<NoBundle>();
  std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
  std::shared_ptr<BundleRuntime> runtime;
  DuktapeEngine* engine = nullptr;
  ViewTag rootViewTag = 0;
  std::vector<std::string> console;
  // A list rather than a single value, so a second finish report would make the comparisons fail.
  std::vector<int> finished;
};

class DuktapeEngineTest : public testing::Test, public Harness {};

// Only the first settlement counts: resolve(2) beats the reject and the resolve(3) after it, and
// the thenable's "twice" is dropped. Promise.all waits for the 5 ms timer, whose extra argument 3
// becomes the resolved value, so its entry comes last; the 10 ms timer then prints the whole log
// as one line.
TEST_F(DuktapeEngineTest, PromiseJobsRunAfterTheScriptInOrderAndSettleOnce) {
  run(R"JS(
    var log = [];
    var thenable = { then: function (resolve) { resolve("adopted"); resolve("twice"); } };
    Promise.resolve(1).then(function (v) { log.push("a" + v); });
    new Promise(function (resolve, reject) {
      log.push("executor");
      resolve(2);
      reject(new Error("ignored"));
      resolve(3);
    }).then(function (v) {
      log.push("b" + v);
      throw new Error("x");
    }).catch(function (e) {
      log.push("caught " + e.message);
      return thenable;
    }).then(function (v) {
      log.push(v);
    }).finally(function () {
      log.push("finally");
    });
    Promise.all([1, Promise.resolve(2), new Promise(function (r) { setTimeout(r, 5, 3); })])
      .then(function (values) { log.push("all " + values.join("+")); });
    Promise.race([new Promise(function () {}), Promise.reject(new Error("lost"))])
      .then(null, function (e) { log.push("race " + e.message); });
    log.push("sync end");
    setTimeout(function () { console.log(log.join(", ")); }, 10);
  )JS");
  EXPECT_EQ(console, std::vector<std::string>{"executor, sync end, a1, b2, caught x, race lost, "
                                              "adopted, finally, all 1+2+3"});
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(DuktapeEngineTest, TimersFireInTimeOrderOnTheVirtualClock) {
  run(R"JS(
    var fired = 0;
    setTimeout(function () { console.log("30"); }, 30);
    setTimeout(function (a, b) { console.log("10 first " + a + b); }, 10, "x", "y");
    setTimeout(function () { console.log("10 second"); }, 10);
    var cancelled = setTimeout(function () { console.log("never"); }, 15);
    clearTimeout(cancelled);
    var interval = setInterval(function () {
      fired++;
      console.log("interval " + fired);
      if (fired === 3) clearInterval(interval);
    }, 20);
    setTimeout(function () { console.log("0"); });
  )JS");
  // Timers due together fire in the order they were set, as the two at 10 ms show. The interval
  // fires at 20, 40 and 60 ms, so the 30 ms timer falls between its first and second rounds.
  EXPECT_EQ(console, (std::vector<std::string>{"0", "10 first xy", "10 second", "interval 1", "30",
                                               "interval 2", "interval 3"}));
  // The third interval round clears itself at 60 ms, leaving no job to move the clock further.
  EXPECT_EQ(loop.elapsed(), std::chrono::milliseconds(60));
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(DuktapeEngineTest, AValueThatDoesNotConvertIsAnErrorNamingTheProperty) {
  struct Case {
    const char* property;
    const char* value;
    const char* expected;
  };
  // Each value is JavaScript source pasted into the script, which is why strings carry their own
  // quotes. A number is not taken for a boolean, and undefined is named as null in the message.
  const Case cases[] = {
      {"volume", "'loud'",
       "TypeError: property \"volume\" of RCTVideo takes a float, not \"loud\""},
      {"paused", "1", "TypeError: property \"paused\" of RCTVideo takes a boolean, not 1"},
      {"rate", "undefined", "TypeError: property \"rate\" of RCTVideo takes a float, not null"},
      {"colour", "'red'", "TypeError: RCTVideo has no property \"colour\""},
      {"volume", "0.5", "accepted"},
      {"src", "'not a map'", "accepted"},  // delivered as absent, as maps of another kind are
  };
  std::string body = "var video = Kavri.createElement('RCTVideo', rootViewTag);\n";
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // Every case has its own try block, so one refusal does not keep the later cases from running.
    body += std::string("try { Kavri.setProperty(video, '") + c.property + "', " + c.value +
            "); console.log('accepted'); } catch (e) { console.log(e.name + ': ' + e.message); }\n";
    expected.push_back(c.expected);
  }
  body += "Kavri.setProperty(video, 'paused', {});\n";  // uncaught: the application ends
  run(body);
  // One line for each case, plus the report of the uncaught error, which is compared by its
  // beginning because more text may follow it.
  ASSERT_EQ(console.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(console.begin(), console.end() - 1), expected);
  EXPECT_TRUE(console.back().starts_with(
      "E: Uncaught TypeError: property \"paused\" of RCTVideo takes a boolean, not {}"))
      << console.back();
  EXPECT_EQ(finished, std::vector<int>{1});
}

TEST(DuktapeEngine, AnUncaughtErrorPrintsItsStackAndFinishesWithOne) {
  struct Case {
    const char* name;
    const char* body;
    const char* firstLine;
  };
  const Case cases[] = {
      {"in a timer", "setTimeout(function boom() { throw new Error('boom'); }, 5);",
       "E: Uncaught Error: boom"},
      {"a rejection nobody handles", "Promise.reject(new RangeError('nobody'));",
       "E: Uncaught (in promise) RangeError: nobody"},
      {"a thrown string", "throw 'plain';", "E: Uncaught plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case ends its application, so the next needs a new Harness; this one is destroyed at
    // the end of the round, before another takes over the test loop.
    Harness fresh;
    // The added timer would print at 50 ms if anything still ran after the error; the single
    // console line shows that it does not.
    fresh.run(std::string(c.body) + "\nsetTimeout(function () { console.log('later'); }, 50);");
    ASSERT_EQ(fresh.console.size(), 1u);
    EXPECT_TRUE(fresh.console[0].starts_with(c.firstLine)) << fresh.console[0];
    EXPECT_EQ(fresh.finished, std::vector<int>{1});
  }
  Harness syntax;
  // Evaluation itself reports the error and finishes with 1, without runApplication() being
  // called.
  EXPECT_FALSE(syntax.engine->evaluate("var = ;", "broken.js"));
  ASSERT_EQ(syntax.console.size(), 1u);
  EXPECT_TRUE(syntax.console[0].starts_with("E: Uncaught SyntaxError")) << syntax.console[0];
  EXPECT_EQ(syntax.finished, std::vector<int>{1});
}

// Kavri.exit does not interrupt the function that calls it, so "same job" still prints, while the
// timer due 1 ms later never fires.
TEST_F(DuktapeEngineTest, ExitEndsTheApplicationWithItsStatusAndNothingRunsAfter) {
  run(R"JS(
    setTimeout(function () { console.log("before"); Kavri.exit(3); console.log("same job"); }, 5);
    setTimeout(function () { console.log("after"); }, 6);
  )JS");
  EXPECT_EQ(console, (std::vector<std::string>{"before", "same job"}));
  EXPECT_EQ(finished, std::vector<int>{3});
}

// Wrong arguments throw at the call, whereas a command that fails later rejects its promise.
// Arguments are counted from the view tag, so "soon" is argument 2. The position is asked of a tag
// with no view; save is then sent to a real view that was given no source.
TEST_F(DuktapeEngineTest, PromiseCommandsSettleAndBadArgumentsThrow) {
  run(R"JS(
    var video = Kavri.createElement("RCTVideo", rootViewTag);
    var VideoManager = Kavri.VideoManager;
    try { VideoManager.seekCmd(video, "soon", 0); } catch (e) { console.log(e.message); }
    try { VideoManager.seekCmd(video); } catch (e) { console.log(e.message); }
    VideoManager.getCurrentPosition(video + 100).then(null, function (e) {
      console.log("position: " + e.code + " / " + e.message);
      return VideoManager.save(video, {});
    }).then(null, function (e) {
      console.log("save: " + e.code);
      Kavri.removeElement(video);
    });
  )JS");
  EXPECT_EQ(console, (std::vector<std::string>{
                         "argument 2 of VideoManager.seekCmd must be a number, not \"soon\"",
                         "VideoManager.seekCmd takes 3 arguments (the view tag first), not 1",
                         "position: PLAYER_NOT_AVAILABLE / Player is not initialized.",
                         "save: ERROR_ASSET_NIL"}));
  EXPECT_EQ(runtime->viewCount(), 0u);
  EXPECT_EQ(finished, std::vector<int>{0});  // the last view gone, nothing left to wait for
}

TEST_F(DuktapeEngineTest, TheComponentLogReachesTheConsoleWithItsLevel) {
  // The fixture's engine installed the log function (no test had one).
  runtimeLog(LogLevel::Warning, __FILE__, __LINE__, "%@", "Kavri:careful");
  // The text is passed as an argument of the format, so its percent sign comes out as written.
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@", "100% fine");
  EXPECT_EQ(console, (std::vector<std::string>{"W: [warning] Kavri:careful", "[info] 100% fine"}));
}

}  // namespace

// A view tag no tag can be (infinite, NaN, beyond the range of tags) names no view: the
// call is refused like any unknown tag, never cut down to a tag.
TEST_F(DuktapeEngineTest, TagsBeyondTheRangeOfTagsNameNoView) {
  // The last value lies just below the smallest signed 64-bit integer, about -9.22e18.
  // removeElement stands outside the try blocks: if it threw, the error would go uncaught and end
  // the script early.
  run("var tags = [Infinity, -Infinity, NaN, 1e300, -9.3e18];\n"
      "for (var i = 0; i < tags.length; i++) {\n"
      "  try { Kavri.setProperty(tags[i], 'paused', true); console.log('accepted'); }\n"
      "  catch (e) { console.log(e.name); }\n"
      "  try { Kavri.createElement('RCTVideo', tags[i]); console.log('made'); }\n"
      "  catch (e) { console.log(e.name); }\n"
      "  Kavri.removeElement(tags[i]);\n"
      "}\n"
      "Kavri.exit(0);");
  std::vector<std::string> errors;
  for (const auto& line : console) {
    if (!line.starts_with("W: ")) errors.push_back(line);  // the runtime's own warnings
  }
  // Five tags with two refused calls each make ten; an "accepted", a "made" or an error report
  // would stay in the list and break the match.
  EXPECT_EQ(errors, std::vector<std::string>(10, "TypeError"));
}
