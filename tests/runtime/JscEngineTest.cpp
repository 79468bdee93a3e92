#include "runtime/JscEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "runtime/BundleRuntime.h"
#include "tests/runtime/JscHarness.h"
#include "tests/support/TemporaryHome.h"

namespace {

class JscEngineTest : public testing::Test, public Harness {};

TEST_F(JscEngineTest, PromiseJobsRunBeforeControlReturnsToTheRunLoop) {
  run(R"JS(
    const log = [];
    const later = (value) => new Promise((resolve) => setTimeout(resolve, 5, value));
    const steps = async () => {
      log.push("async start");
      log.push(`awaited ${await Promise.resolve(1)}`);
      log.push(`awaited ${await later(2)}`);
      try {
        await Promise.reject(new Error("x"));
      } catch ({ message }) {
        log.push(`caught ${message}`);
      }
      return "done";
    };
    steps().then((result) => log.push(result)).finally(() => log.push("finally"));
    Promise.resolve().then(() => log.push("job"));
    log.push("sync end");
    // Due at the same moment as the timer the second await waits on, and posted after it:
    // every job that one caused has run before this one fires.
    Promise.resolve().then(() => setTimeout(() => console.log(log.join(", ")), 5));
  )JS");
  EXPECT_EQ(console, std::vector<std::string>{"async start, sync end, awaited 1, job, awaited 2, "
                                              "caught x, done, finally"});
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(JscEngineTest, TimersFireInTimeOrderOnTheVirtualClock) {
  run(R"JS(
    let fired = 0;
    setTimeout(() => console.log("30"), 30);
    setTimeout((a, b) => console.log(`10 first ${a}${b}`), 10, "x", "y");
    setTimeout(() => console.log("10 second"), 10);
    const cancelled = setTimeout(() => console.log("never"), 15);
    clearTimeout(cancelled);
    const interval = setInterval(() => {
      fired++;
      console.log(`interval ${fired}`);
      if (fired === 3) clearInterval(interval);
    }, 20);
    setTimeout(() => console.log("0"));
  )JS");
  EXPECT_EQ(console, (std::vector<std::string>{"0", "10 first xy", "10 second", "interval 1", "30",
                                               "interval 2", "interval 3"}));
  EXPECT_EQ(loop.elapsed(), std::chrono::milliseconds(60));
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(JscEngineTest, AValueThatDoesNotConvertIsAnErrorNamingTheProperty) {
  struct Case {
    const char* property;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"volume", "'loud'",
       "TypeError: property \"volume\" of RCTVideo takes a float, not \"loud\""},
      {"paused", "1", "TypeError: property \"paused\" of RCTVideo takes a boolean, not 1"},
      {"rate", "undefined", "TypeError: property \"rate\" of RCTVideo takes a float, not null"},
      {"rate", "NaN", "TypeError: property \"rate\" of RCTVideo takes a float, not null"},
      {"paused", "() => true",
       "TypeError: property \"paused\" of RCTVideo takes a boolean, not null"},
      {"colour", "'red'", "TypeError: RCTVideo has no property \"colour\""},
      // The script's own conversion fails: its error reaches it unchanged.
      {"subtitleStyle", "(() => { const o = {}; o.self = o; return o; })()", "TypeError: "},
      {"subtitleStyle", "{ toJSON() { throw new RangeError('no JSON'); } }", "RangeError: no JSON"},
      {"volume", "0.5", "accepted"},
      // Delivered as absent, as maps of another kind are.
      {"subtitleStyle", "'not a map'", "accepted"},
      {"subtitleStyle", "{ toJSON() { return { opacity: 0.5 }; } }", "accepted"},
  };
  std::string body = "const video = Kavri.createElement('RCTVideo', rootViewTag);\n";
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    body += std::string("try { Kavri.setProperty(video, '") + c.property + "', " + c.value +
            "); console.log('accepted'); } catch (e) { console.log(`${e.name}: ${e.message}`); "
            "}\n";
    expected.push_back(c.expected);
  }
  body += "Kavri.setProperty(video, 'paused', {});\n";  // uncaught: the application ends
  run(body);
  ASSERT_EQ(console.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(cases[i].value);
    if (std::string(expected[i]) == "TypeError: ") {
      EXPECT_TRUE(console[i].starts_with(expected[i])) << console[i];
    } else {
      EXPECT_EQ(console[i], expected[i]);
    }
  }
  EXPECT_TRUE(console.back().starts_with(
      "E: Uncaught TypeError: property \"paused\" of RCTVideo takes a boolean, not {}"))
      << console.back();
  EXPECT_EQ(finished, std::vector<int>{1});
}

// Every way an error escapes the script ends the application with 1 after one error line
// and the stack, which names the bundle's file and line. Nothing runs after it.
TEST(JscEngine, AnUncaughtErrorOrUnhandledRejectionPrintsItsStackAndFinishesWithOne) {
  struct Case {
    const char* name;
    const char* body;
    const char* firstLine;
    const char* frame;  // a line of the stack, or "" when the value has none
  };
  const Case cases[] = {
      {"in a timer", "setTimeout(function boom() { throw new Error('boom'); }, 5);",
       "E: Uncaught Error: boom", "    boom@test.js:2:"},
      {"in the start function", "null.property = 1;",
       "E: Uncaught TypeError: null is not an object", "    @test.js:2:"},
      {"a rejection nobody handles", "Promise.reject(new RangeError('nobody'));",
       "E: Uncaught (in promise) RangeError: nobody", "    @test.js:2:"},
      {"an async function that throws, called without a handler",
       "const load = async () => { await null; throw new Error('async'); };\nload();",
       "E: Uncaught (in promise) Error: async", "    @test.js:2:"},
      {"a rejection that loses its handler in a chain",
       "Promise.resolve().then(() => { throw new Error('in then'); }).then(() => {});",
       "E: Uncaught (in promise) Error: in then", "    @test.js:2:"},
      {"a command's rejection nobody handles", "Kavri.VideoManager.getCurrentPosition(12345);",
       "E: Uncaught (in promise) PLAYER_NOT_AVAILABLE from VideoManager.getCurrentPosition "
       "(test.js:2:",
       ""},
      {"a thrown string", "throw 'plain';", "E: Uncaught plain", ""},
      {"a rejection with a plain value", "new Promise((resolve, reject) => reject(42));",
       "E: Uncaught (in promise) 42", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh;
    fresh.run(std::string(c.body) +
              "\nPromise.resolve().then(() => console.log('job of the same entry'));"
              "\nsetTimeout(() => console.log('later'), 50);");
    ASSERT_FALSE(fresh.console.empty());
    // A job of the failing entry may have printed first (the engine runs the jobs before it
    // reports a rejection); nothing prints after the report.
    const std::string& report = fresh.console.back();
    EXPECT_TRUE(report.starts_with(c.firstLine)) << report;
    if (*c.frame) {
      EXPECT_NE(report.find(std::string("\n") + c.frame), std::string::npos) << report;
    }
    EXPECT_EQ(report.find("[native code]"), std::string::npos) << report;
    EXPECT_EQ(fresh.finished, std::vector<int>{1});
    EXPECT_EQ(fresh.engine->exitStatus(), 1);
  }
}

// The report of a command's rejection names the code, the command and where the script sent
// it (the script's own frame, not the runtime's), then the message; a rejection the script
// handles carries nothing of it.
TEST(JscEngine, ACommandsUnhandledRejectionNamesTheCodeTheCommandAndTheCallersPlace) {
  Harness harness;
  harness.run(R"JS(
    function askTooSoon(tag) {
      return Kavri.VideoManager.getCurrentPosition(tag);
    }
    askTooSoon(54321).catch(({ code, message }) => console.log(`${code} / ${message}`));
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    askTooSoon(video);
  )JS");
  ASSERT_EQ(harness.console.size(), 3u) << testing::PrintToString(harness.console);
  EXPECT_EQ(harness.console[0],
            "W: [warning] getCurrentPosition: no RCTVideo has the view tag 54321");
  EXPECT_EQ(harness.console[1], "PLAYER_NOT_AVAILABLE / Player is not initialized.");
  EXPECT_TRUE(testing::Matches(testing::MatchesRegex(
      "E: Uncaught \\(in promise\\) PLAYER_NOT_AVAILABLE from VideoManager.getCurrentPosition "
      "\\(test.js:4:[0-9]+\\): Player is not initialized\\."))(harness.console[2]))
      << harness.console[2];
  EXPECT_EQ(harness.finished, std::vector<int>{1});
}

TEST(JscEngine, AnErrorIsReportedBeforeTheJobsOfItsEntryWhichReachNothing) {
  Harness harness;
  harness.run(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    setTimeout(() => {
      Promise.resolve().then(() => {
        console.log("job after the error");
        Kavri.removeElement(video);
      });
      throw new Error("first");
    }, 5);
  )JS");
  ASSERT_EQ(harness.console.size(), 1u);
  EXPECT_TRUE(harness.console[0].starts_with("E: Uncaught Error: first")) << harness.console[0];
  EXPECT_EQ(harness.runtime->viewCount(), 1u);  // the job's removal did not reach the runtime
  EXPECT_EQ(harness.finished, std::vector<int>{1});
}

TEST(JscEngine, ASyntaxErrorNamesTheFileAndLine) {
  Harness syntax;
  EXPECT_FALSE(syntax.engine->evaluate("const a = 1;\nlet = ;", "broken.js"));
  ASSERT_EQ(syntax.console.size(), 1u);
  EXPECT_TRUE(syntax.console[0].starts_with("E: Uncaught SyntaxError")) << syntax.console[0];
  EXPECT_NE(syntax.console[0].find("broken.js:2"), std::string::npos) << syntax.console[0];
  EXPECT_EQ(syntax.finished, std::vector<int>{1});
}

TEST_F(JscEngineTest, ARejectionHandledWhileTheJobsRunIsNotReported) {
  run(R"JS(
    const failing = Promise.reject(new Error("handled late"));
    Promise.resolve().then(() => null).then(() => {
      failing.catch((e) => console.log(`caught ${e.message}`));
    });
    (async () => {
      try {
        await Kavri.VideoManager.getCurrentPosition(12345);
      } catch (e) {
        console.log(`awaited ${e.code}`);
      }
    })();
  )JS");
  EXPECT_EQ(console, (std::vector<std::string>{
                         "caught handled late",
                         "W: [warning] getCurrentPosition: no RCTVideo has the view tag 12345",
                         "awaited PLAYER_NOT_AVAILABLE"}));
  EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(JscEngineTest, ExitEndsTheApplicationWithItsStatusAndNothingRunsAfter) {
  run(R"JS(
    setTimeout(() => { console.log("before"); Kavri.exit(3); console.log("same job"); }, 5);
    setTimeout(() => console.log("after"), 6);
  )JS");
  EXPECT_EQ(console, (std::vector<std::string>{"before", "same job"}));
  EXPECT_EQ(finished, std::vector<int>{3});
}

TEST_F(JscEngineTest, PromiseCommandsSettleAndBadArgumentsThrow) {
  run(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const { VideoManager } = Kavri;
    for (const bad of [() => VideoManager.seekCmd(video, "soon", 0),
                       () => VideoManager.seekCmd(video),
                       () => VideoManager.save(video, {}, 1)]) {
      try { bad(); } catch (e) { console.log(`${e.name}: ${e.message}`); }
    }
    (async () => {
      try {
        await VideoManager.getCurrentPosition(video + 100);
      } catch (e) {
        console.log(`position: ${e.code} / ${e.message} / ${e instanceof Error}`);
      }
      try {
        await VideoManager.save(video, {});
      } catch ({ code }) {
        console.log(`save: ${code}`);
      }
      Kavri.removeElement(video);
    })();
  )JS");
  EXPECT_EQ(console,
            (std::vector<std::string>{
                "TypeError: argument 2 of VideoManager.seekCmd must be a number, not \"soon\"",
                "TypeError: VideoManager.seekCmd takes 3 arguments (the view tag first), not 1",
                "TypeError: VideoManager.save takes 2 arguments (the view tag first), not 3",
                "W: [warning] getCurrentPosition: no RCTVideo has the view tag 102",
                "position: PLAYER_NOT_AVAILABLE / Player is not initialized. / true",
                "save: ERROR_ASSET_NIL"}));
  EXPECT_EQ(runtime->viewCount(), 0u);
  EXPECT_EQ(engine->keptValues(), 0u);
  EXPECT_EQ(finished, std::vector<int>{0});  // the last view gone, nothing left to wait for
}

TEST_F(JscEngineTest, CommandsReachTheComponentInTheOrderSent) {
  // Each answer is given on the main queue by the component when it runs the command, so
  // the order of the answers is the order in which the commands reached it.
  run(R"JS(
    const { VideoManager } = Kavri;
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const answered = [];
    for (let i = 0; i < 8; i++) {
      VideoManager.getCurrentPosition(video + 1000 + i).catch(() => answered.push(i));
      if (i === 3) VideoManager.setVolumeCmd(video, 0.5);  // no answer: keeps its place
    }
    setTimeout(() => {
      console.log(answered.join(" "));
      Kavri.removeElement(video);
    }, 1);
  )JS");
  // Every tag names no view: each command is a warning, in the order sent.
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    expected.push_back("W: [warning] getCurrentPosition: no RCTVideo has the view tag " +
                       std::to_string(1002 + i));
  }
  expected.push_back("0 1 2 3 4 5 6 7");
  EXPECT_EQ(console, expected);
  EXPECT_EQ(finished, std::vector<int>{0});
}

// Listeners and the settling functions of unanswered commands are protected from the
// collector while the native side holds them, and released when dropped.
TEST_F(JscEngineTest, ScriptValuesAreKeptNativelyUntilDropped) {
  using std::chrono::milliseconds;
  ASSERT_TRUE(start(R"JS(
    const first = Kavri.createElement("RCTVideo", rootViewTag);
    const second = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.addListener(first, "onVideoLoad", () => {});
    Kavri.addListener(first, "onVideoLoad", () => {});  // replaces the one before
    Kavri.addListener(first, "onVideoError", () => {});
    Kavri.addListener(second, "onVideoEnd", () => {});
    try { Kavri.addListener(second, "onNothing", () => {}); } catch (e) { console.log(e.message); }
    Kavri.VideoManager.getCurrentPosition(first).catch(() => console.log("answered"));
    setTimeout(() => {
      Kavri.removeListener(first, "onVideoError");
      Kavri.removeElement(second);
    }, 10);
    setTimeout(() => Kavri.removeElement(first), 20);
  )JS"));
  EXPECT_EQ(engine->keptValues(), 3u + 2u);  // three listeners, one unanswered command
  loop.advance(milliseconds(1));
  EXPECT_EQ(engine->keptValues(), 3u);
  loop.advance(milliseconds(10));
  EXPECT_EQ(engine->keptValues(), 1u);
  loop.advance(milliseconds(10));
  EXPECT_EQ(engine->keptValues(), 0u);
  EXPECT_EQ(console, (std::vector<std::string>{"RCTVideo has no event \"onNothing\"", "answered"}));
  EXPECT_EQ(finished, std::vector<int>{0});
}

// A payload reaches the listener as the object its JSON text reads as, whether it goes as
// numbers alone or as text: keys in their order, -0, integers, nested values, strings of
// any script, a "__proto__" key as a property of its own, what is not finite as null.
TEST_F(JscEngineTest, AListenerHearsThePayloadAsItsJsonTextReadsAs) {
  ASSERT_TRUE(start(R"JS(
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.addListener(video, "onVideoProgress", (payload) => {
      const plain = Object.getPrototypeOf(payload) === Object.prototype;
      console.log(JSON.stringify(payload), Object.is(payload.zero, -0), plain);
    });
    console.log(String(video));
    setTimeout(() => {}, 1000);  // keeps the application running while the test emits
  )JS"));
  ASSERT_EQ(console.size(), 1u);
  auto video = std::dynamic_pointer_cast<RCTVideo>(runtime->viewForTag(std::stol(console[0])));
  ASSERT_TRUE(video && video->onVideoProgress());
  console.clear();
  const struct {
    Value payload;
    std::string heard;
  } cases[] = {
      {{{"currentTime", 1.5}, {"playableDuration", 3}, {"zero", -0.0}, {"target", 12}},
       R"({"currentTime":1.5,"playableDuration":3,"zero":0,"target":12} true true)"},
      {{{"target", 12}, {"currentTime", 2.25}}, R"({"target":12,"currentTime":2.25} false true)"},
      {{{"currentTime", 4}, {"playableDuration", 5}, {"zero", 0}, {"target", 13}},
       R"({"currentTime":4,"playableDuration":5,"zero":0,"target":13} false true)"},
      {{{"__proto__", 1}, {"a", 2}}, R"({"__proto__":1,"a":2} false true)"},
      {{{"rate", std::nan("")}, {"limit", HUGE_VAL}}, R"({"rate":null,"limit":null} false true)"},
      {{{"big", std::int64_t{9007199254740993}}, {"small", std::uint64_t{7}}},
       R"({"big":9007199254740992,"small":7} false true)"},
      {{{"title", "caf\u00e9 \U0001F3AC \"q\"\n\x01"}, {"list", {1, nullptr, true}}},
       R"({"title":"café 🎬 \"q\"\n\u0001","list":[1,null,true]} false true)"},
      // Bytes that are not well-formed UTF-8 read as U+FFFD each.
      {{{"name",
         "a\xff\xc3"
         "b\xed\xa0\x80"
         "c"}},
       "{\"name\":\"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc\"} false true"},
      {{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}, {"i", 9}},
       R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9} false true)"},
  };
  for (const auto& test : cases) video->onVideoProgress()(test.payload);
  loop.runUntilIdle();
  ASSERT_EQ(console.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(console[i], cases[i].heard) << cases[i].payload.dump();
  }
}

// The harness with the simulated engine and one clip it knows.
class JscEngineWithMediaTest : public testing::Test, public Harness {
 protected:
  JscEngineWithMediaTest() {
    media->add("https://media.example/clip.mp4",
               SimMedia().duration(10).video(640, 360).audio("en"));
  }
  ~JscEngineWithMediaTest() override { MediaEngine::setCurrent(nullptr); }

  std::shared_ptr<SimulatedEngine> media = SimulatedEngine::install();
};

// A handler calls into the component (properties, commands, listeners, elements): what
// those calls cause is heard after the handler returns, in the order the component
// emitted it, and a listener removed meanwhile hears nothing more.
TEST_F(JscEngineWithMediaTest, AHandlerCallsIntoTheComponentAndHearsWhatThatCausesAfterItReturns) {
  run(R"JS(
    const { VideoManager } = Kavri;
    const video = Kavri.createElement("RCTVideo", rootViewTag);
    const on = (event, listener) => Kavri.addListener(video, event, listener);
    on("onVideoLoad", async ({ duration }) => {
      console.log(`load ${duration}`);
      Kavri.setProperty(video, "rate", 2);
      console.log("rate set");
      VideoManager.seekCmd(video, 5, 0);
      console.log("seek sent");
      const position = await VideoManager.getCurrentPosition(video);
      console.log(`position ${position}`);
    });
    on("onPlaybackRateChange", ({ playbackRate }) => console.log(`rate ${playbackRate}`));
    on("onVideoSeek", ({ seekTime }) => {
      console.log(`seeked ${seekTime}`);
      Kavri.removeListener(video, "onPlaybackRateChange");
      Kavri.setProperty(video, "paused", true);
      setTimeout(() => {
        Kavri.removeElement(video);
        console.log("removed");
      }, 100);
    });
    Kavri.setProperty(video, "src", { uri: "https://media.example/clip.mp4", isNetwork: true });
  )JS");
  // What the component emitted in between (the start of playback, the rate changes of the
  // seek) is its own business; the runtime's part is the order around the handlers.
  ASSERT_GE(console.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(console.begin(), console.begin() + 3),
            (std::vector<std::string>{"load 10", "rate set", "seek sent"}));
  EXPECT_EQ(std::vector<std::string>(console.end() - 2, console.end()),
            (std::vector<std::string>{"seeked 5", "removed"}));  // paused: no "rate 0" heard
  const auto heard = [this](const std::string& line) {
    return std::find(console.begin(), console.end(), line) != console.end();
  };
  EXPECT_TRUE(heard("rate 2"));
  EXPECT_TRUE(heard("position 5"));
  EXPECT_EQ(runtime->viewCount(), 0u);
  EXPECT_EQ(engine->keptValues(), 0u);
  EXPECT_EQ(finished, std::vector<int>{0});
}

// A source given by its URI alone gets the flag its scheme calls for, on a copy of the
// script's map; a flag the script gave is left as it is. Each element reports whether its
// source was taken for a network source and whether it loaded.
TEST_F(JscEngineWithMediaTest, ASourceGivenByItsURIAloneGetsTheFlagOfItsScheme) {
  media->add("https://example.com/a.mp4", SimMedia().duration(30).video(1280, 720));
  media->add("file:///movies/a.mp4", SimMedia().duration(20).video(640, 360));
  run(R"JS(
    var sources = [
      { uri: "https://example.com/a.mp4" },
      { uri: "file:///movies/a.mp4" },
      { uri: "a" },
      { uri: "ph://NOSUCHASSET" },
      { uri: "https://example.com/a.mp4", isNetwork: false },
      { uri: "file:///movies/a.mp4", isAsset: false },
      { uri: "https://example.com/a.mp4", isAsset: true },
      { uri: "file:///movies/a.mp4", isNetwork: true }
    ];
    sources.forEach(function (src, i) {
      var video = Kavri.createElement("RCTVideo", rootViewTag);
      function report(what) {
        console.log(i + " " + what);
        Kavri.removeElement(video);
      }
      Kavri.addListener(video, "onVideoLoadStart", function (e) {
        console.log(i + " isNetwork " + e.src.isNetwork);
      });
      Kavri.addListener(video, "onVideoLoad", function (e) { report("loaded " + e.duration); });
      Kavri.addListener(video, "onVideoError", function (e) {
        report("error " + (typeof e.error === "string" ? "without an item" : e.error.code));
      });
      Kavri.setProperty(video, "src", src);
      console.log(i + " map " + JSON.stringify(src));  // the script's own map, as it was
    });
  )JS");
  // Each element on its own: the elements' loads interleave as the background jobs run.
  std::sort(console.begin(), console.end());
  std::vector<std::string> expected{
      R"(0 map {"uri":"https://example.com/a.mp4"})",
      R"(1 map {"uri":"file:///movies/a.mp4"})",
      R"(2 map {"uri":"a"})",
      R"(3 map {"uri":"ph://NOSUCHASSET"})",
      R"(4 map {"uri":"https://example.com/a.mp4","isNetwork":false})",
      R"(5 map {"uri":"file:///movies/a.mp4","isAsset":false})",
      R"(6 map {"uri":"https://example.com/a.mp4","isAsset":true})",
      R"(7 map {"uri":"file:///movies/a.mp4","isNetwork":true})",
      "0 isNetwork true",
      "1 isNetwork false",
      "2 isNetwork false",
      "3 isNetwork false",
      "4 isNetwork false",
      "5 isNetwork false",
      "6 isNetwork false",
      "7 isNetwork true",
      "3 error without an item",  // a photo-library item that is not there
      "2 error -1100",            // bare name: a bundle resource, not found
      "4 error -1100",            // the script said it is not a network URL
      "5 error -1100",            // nor a local one
      "0 loaded 30",              // network source
      "1 loaded 20",              // local asset
      "6 loaded 30",              // the script's own flags, as given
      "7 loaded 20",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(console, expected);
}

}  // namespace

// A view tag no tag can be (infinite, NaN, beyond the range of tags) names no view: the
// call is refused like any unknown tag, never cut down to a tag.
TEST_F(JscEngineTest, TagsBeyondTheRangeOfTagsNameNoView) {
  run(R"JS(
    for (const tag of [Infinity, -Infinity, NaN, 1e300, -9.3e18]) {
      try { Kavri.setProperty(tag, 'paused', true); console.log('accepted'); }
      catch (e) { console.log(e.name); }
      try { Kavri.createElement('RCTVideo', tag); console.log('made'); }
      catch (e) { console.log(e.name); }
      Kavri.removeElement(tag);
    }
    Kavri.exit(0);
  )JS");
  std::vector<std::string> errors;
  for (const auto& line : console) {
    if (!line.starts_with("W: ")) errors.push_back(line);  // the runtime's own warnings
  }
  EXPECT_EQ(errors, std::vector<std::string>(10, "TypeError"));
}

TEST_F(JscEngineTest, TheComponentLogReachesTheConsoleWithItsLevel) {
  // The fixture's engine installed the log function (no test had one).
  runtimeLog(LogLevel::Warning, __FILE__, __LINE__, "%@", "Kavri:careful");
  runtimeLog(LogLevel::Info, __FILE__, __LINE__, "%@", "100% fine");
  EXPECT_EQ(console, (std::vector<std::string>{"W: [warning] Kavri:careful", "[info] 100% fine"}));
}

// Commands reach the component in the order the script sent them, whatever order the
// background jobs run in: the volumes end where the script left them, and answers come back
// in the order asked, for every seed.
TEST(JscEngineCommands, ReachTheComponentInTheOrderSentWhateverTheBackgroundOrder) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Harness harness(seed);
    auto engine = SimulatedEngine::install();
    engine->add("https://media.example.com/a.mp4", SimMedia().duration(60).video(640, 360));
    harness.run(R"JS(
      var video = Kavri.createElement("RCTVideo", rootViewTag);
      var other = Kavri.createElement("RCTVideo", rootViewTag);
      var volumes = [];
      var answers = [];
      var refusals = [];
      Kavri.addListener(video, "onVolumeChange", function (e) {
        volumes.push(Math.round(e.volume * 100));
      });
      Kavri.addListener(video, "onVideoLoad", function () {
        var VideoManager = Kavri.VideoManager;
        for (var i = 1; i <= 100; i++) VideoManager.setVolumeCmd(video, i / 100);
        for (var j = 0; j < 20; j++) {
          (function (n) {
            VideoManager.getCurrentPosition(video).then(function () { answers.push(n); });
            VideoManager.getCurrentPosition(other).then(null, function () { refusals.push(n); });
          })(j);
        }
        setTimeout(function () {
          var inOrder = true;
          for (var k = 0; k < volumes.length; k++) inOrder = inOrder && volumes[k] === k + 1;
          console.log("volumes " + volumes.length + (inOrder ? " in order" : " out of order") +
                      ", last " + volumes[volumes.length - 1]);
          console.log("answers " + answers.join(","));
          console.log("refusals " + refusals.join(","));
          Kavri.exit(0);
        }, 1000);
      });
      Kavri.setProperties(video, { src: { uri: "https://media.example.com/a.mp4",
                                          isNetwork: true }, paused: true });
    )JS");
    const std::string order = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19";
    EXPECT_EQ(harness.console, (std::vector<std::string>{"volumes 100 in order, last 100",
                                                         "answers " + order, "refusals " + order}));
    EXPECT_EQ(harness.finished, std::vector<int>{0});
    MediaEngine::setCurrent(nullptr);
  }
}

// A rejection that carries the platform's error gives the script its domain, code and
// descriptions beside the rejection's own code and message.
TEST(JscEngineCommands, ARejectionCarriesThePlatformErrorOnTheErrorObject) {
  TemporaryHome home;
  Harness harness;
  auto engine = SimulatedEngine::install();
  engine->add("https://media.example.com/a.mp4", SimMedia().duration(60).video(640, 360));
  engine->failExportsWith(NSError::make("AVFoundationErrorDomain", -11800,
                                        "The operation could not be completed",
                                        std::string("An unknown error occurred (-12780)")));
  harness.run(R"JS(
    var video = Kavri.createElement("RCTVideo", rootViewTag);
    Kavri.addListener(video, "onVideoLoad", function () {
      Kavri.VideoManager.save(video, {}).then(null, function (e) {
        console.log(e.code + " / " + e.message);
        console.log(JSON.stringify(e.error));
        return Kavri.VideoManager.getCurrentPosition(video + 1000);
      }).then(null, function (e) {
        console.log(e.code + " " + (e.error === undefined ? "without error" : "with error"));
      });
    });
    Kavri.setProperties(video, { src: { uri: "https://media.example.com/a.mp4",
                                        isNetwork: true }, paused: true });
    setTimeout(function () { Kavri.exit(0); }, 5000);
  )JS");
  EXPECT_EQ(harness.console,
            (std::vector<std::string>{
                "ERROR_COULD_NOT_EXPORT_VIDEO / Could not export video",
                R"({"domain":"AVFoundationErrorDomain","code":-11800,)"
                R"("localizedDescription":"The operation could not be completed",)"
                R"x("localizedFailureReason":"An unknown error occurred (-12780)",)x"
                R"("localizedRecoverySuggestion":""})",
                "W: [warning] getCurrentPosition: no RCTVideo has the view tag 1002",
                "PLAYER_NOT_AVAILABLE without error"}));
  MediaEngine::setCurrent(nullptr);
}
