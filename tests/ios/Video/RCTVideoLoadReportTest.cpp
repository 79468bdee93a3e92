/*
 * Checks what a view reports when its item becomes ready, plays, ends or fails, mostly by calling
 * the view's handlers directly. `load()` registers a simulated medium, installs it and runs the
 * loop until the item is ready; `becomeReady()` then runs the ready-to-play handling, which sends
 * the load report. Progress and end tests need `load()` alone and position the player by seeking.
 * The test of a quick change of source goes through the `src` property instead and steps through
 * main-queue jobs to hit different moments of the load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/core/Dispatch.h"
#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMovie = "https://media.example.com/movie.mp4";

// The load, progress and end reports of an item that the test installs and makes ready,
// with the handlers called as the observer calls them.
class RCTVideoLoadReportTest : public VideoViewFixture {
 protected:
  // Installs `media` as a load of `source` does and lets it become ready; the ready-to-play
  // handling has not run yet.
  std::shared_ptr<AVPlayerItem> load(SimMedia media, Value source = Value::object()) {
    // The medium has to be known to the engine before the item for its URL is installed.
    engine->add(kMovie, std::move(media));
    source["uri"] = kMovie;
    view->_source = VideoSource(source);
    // The source gives milliseconds and the view keeps seconds: 5000 becomes 5.0, and an absent
    // start position becomes -1.
    view->_startPosition =
        view->_source->startPosition ? *view->_source->startPosition / 1000 : -1.0;
    // The ready-to-play handling reports a load only while this flag is set, and clears it.
    // Setting it here lets a test that loads several media get a report for each.
    view->_videoLoadStarted = true;
    auto item = installItem(kMovie);
    // Enough for media without a load delay; a delayed one would need the loop's clock advanced
    // and would fail the check below.
    loop.runUntilIdle();
    EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    return item;
  }
  void becomeReady() {
    // The change argument is empty here and in the failure test alike, so the outcome depends on
    // the item's state, not on the change. The ready-to-play work goes on in queued jobs after the
    // handler returns, so the report is complete only once the loop is idle.
    view->handlePlayerItemStatusChange(view->_playerItem, {});
    loop.runUntilIdle();
  }
  // The last onVideoLoad payload.
  Value loadReport() {
    // The tests that loop over cases do not take their events, so earlier reports are still in the
    // list and a later match has to overwrite them.
    Value found;
    for (const auto& e : runtime->events()) {
      if (e.name == "onVideoLoad") found = e.body;
    }
    return found;
  }
};

TEST_F(RCTVideoLoadReportTest, SizeAndOrientation) {
  // A presentation size without a height is dropped as a whole: in the second case the width 1280
  // is ignored and the first video track gives 1080 x 1920, which is portrait because the height
  // is larger. The 640 x 360 track plays no part. With audio only, both sides are 0 and being
  // equal they count as square.
  const struct {
    const char* name;
    SimMedia media;
    std::optional<CGSize> presentationSize;  // replaces the item's after readiness
    Value naturalSize;
  } cases[] = {
      {"presentation size", SimMedia().duration(30).video(1920, 1080), std::nullopt,
       Value{{"width", 1920.0}, {"height", 1080.0}, {"orientation", "landscape"}}},
      {"no presentation height: the first video track",
       SimMedia().duration(30).video(1080, 1920).video(640, 360), CGSize{1280, 0},
       Value{{"width", 1080.0}, {"height", 1920.0}, {"orientation", "portrait"}}},
      {"no size at all", SimMedia().duration(30).audio("en"), std::nullopt,
       Value{{"width", 0.0}, {"height", 0.0}, {"orientation", "square"}}},
  };
  runtime->listen(tag, "onVideoLoad");
  // Each case expects a size different from the one before, so a case that sends no report fails
  // on the stale one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = load(c.media);
    if (c.presentationSize) item->presentationSize = *c.presentationSize;
    becomeReady();
    EXPECT_EQ(loadReport()["naturalSize"], c.naturalSize);
  }
}

TEST_F(RCTVideoLoadReportTest, WholeLoadReport) {
  runtime->listen(tag, "onVideoLoad");
  load(SimMedia()
           .duration(42.5)
           .video(1280, 720)
           .audio("en", "English")
           .audio("fr")
           .text("de", "Deutsch")
           .canPlayReverse(false));
  becomeReady();
  // The `fr` track was added without a title and reports an empty string instead of leaving the
  // key out. The first audio track is selected without any choice having been made, while the text
  // track is not.
  const Value expected{
      {"duration", 42.5},
      {"currentTime", 0.0},
      {"canPlayReverse", false},
      {"canPlayFastForward", true},
      {"canPlaySlowForward", true},
      {"canPlaySlowReverse", false},
      {"canStepBackward", true},
      {"canStepForward", true},
      {"naturalSize", Value{{"width", 1280.0}, {"height", 720.0}, {"orientation", "landscape"}}},
      {"audioTracks",
       Value::array(
           {Value{{"index", 0}, {"title", "English"}, {"language", "en"}, {"selected", true}},
            Value{{"index", 1}, {"title", ""}, {"language", "fr"}, {"selected", false}}})},
      {"textTracks",
       Value::array(
           {Value{{"index", 0}, {"title", "Deutsch"}, {"language", "de"}, {"selected", false}}})},
      {"target", tag}};
  EXPECT_EQ(takeEvents(), std::vector<std::string>{line("onVideoLoad", expected)});
  EXPECT_FALSE(view->_videoLoadStarted);

  becomeReady();  // ready again: no second load report
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(RCTVideoLoadReportTest, SideloadedTracksAreReportedInsteadOfTheItems) {
  runtime->listen(tag, "onVideoLoad");
  // The expected report is this list itself, with `type` and `uri` and without the `index` and
  // `selected` that the item's own tracks carry. The `de` track inside the medium must not show
  // up.
  const Value sideloaded = Value::array(
      {Value{{"title", "English"}, {"language", "en"}, {"type", "text/vtt"}, {"uri", "a.vtt"}}});
  view->_textTracks = TextTrack::listFrom(sideloaded);
  load(SimMedia().duration(10).video(640, 360).text("de", "Deutsch"));
  becomeReady();
  EXPECT_EQ(loadReport()["textTracks"], sideloaded);
}

TEST_F(RCTVideoLoadReportTest, ZeroDurationFallsBackToTheSeekableRange) {
  // A duration of 0 is replaced by the length of the seekable range, so 0 to 40.5 gives 40.5.
  // Without such a range the report still carries a duration, namely 0.
  const struct {
    const char* name;
    SimMedia media;
    double duration;
  } cases[] = {
      {"seekable range", SimMedia().duration(0).video(640, 360).seekableRange(0, 40.5), 40.5},
      {"no seekable length", SimMedia().duration(0).video(640, 360), 0.0},
  };
  runtime->listen(tag, "onVideoLoad");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.media);
    becomeReady();
    EXPECT_EQ(loadReport()["duration"], c.duration);
  }
}

// Runs `action` after `hops` more main-queue jobs, each queued behind the ones already there.
void afterHops(int hops, std::function<void()> action) {
  // Each job queues the next one only when it runs, so the action falls behind work that other
  // jobs have queued meanwhile; queueing all hops at once would not interleave with it. With 0 the
  // action runs immediately, with 2 it runs inside the second job.
  if (hops == 0) return action();
  DispatchQueue::main().async([hops, action = std::move(action)] { afterHops(hops - 1, action); });
}

// A new source set while the previous item is still on its way to its load report, at every
// step of that way (the asset's load, readiness, each wait of the ready-to-play work): the
// new source gets one load report of its own, and nothing of the previous item follows its
// load start.
TEST_F(RCTVideoLoadReportTest, AQuickChangeOfSourceKeepsItsLoadReport) {
  constexpr const char* kFirst = "https://media.example.com/first.mp4";
  constexpr const char* kSecond = "https://media.example.com/second.mp4";
  // The delay equals the asyncAfter() below, so with 0 hops the source changes around the moment
  // this asset finishes loading, and each further hop moves the change one queued job later.
  engine->add(kFirst, SimMedia().duration(10).video(640, 360).audio("en").loadDelay(100ms));
  engine->add(kSecond, SimMedia().duration(20).video(640, 360).audio("fr"));
  runtime->listen(tag, "onVideoLoadStart");
  runtime->listen(tag, "onVideoLoad");
  bool firstReportedBeforeTheChange = false;
  // Ends at the first hop count for which the first item reports before the change. The bound of
  // 40 keeps the loop finite if that never happens, and the last check then fails.
  for (int hops = 0; hops <= 40 && !firstReportedBeforeTheChange; ++hops) {
    SCOPED_TRACE(hops);
    // Also replaces the second source left over from the previous round, so each round starts with
    // the first one loading.
    runtime->setProperty(tag, "src", Value{{"uri", kFirst}, {"isNetwork", true}});
    loop.runUntilIdle();
    // Drops the first source's own load start; what is collected later begins after it.
    runtime->takeEvents();
    DispatchQueue::main().asyncAfter(100ms, [this, hops, kSecond] {
      afterHops(hops, [this, kSecond] {
        runtime->setProperty(tag, "src", Value{{"uri", kSecond}, {"isNetwork", true}});
      });
    });
    // One second covers the 100 ms delay, the hops and the second source's load, which has no
    // delay.
    loop.advance(1s);

    std::vector<std::string> sequence;
    for (const auto& event : runtime->takeEvents()) {
      if (event.name == "onVideoLoadStart") {
        sequence.push_back("start " + event.body["src"]["uri"].get<std::string>());
      } else {
        const double duration = event.body["duration"].get<double>();
        // The duration tells the items apart: 10 is the first, 20 the second. A "?" matches
        // neither accepted sequence and so fails the round.
        sequence.push_back(duration == 10 ? "load first" : duration == 20 ? "load second" : "?");
      }
    }
    // The previous item reports before the new source starts, or not at all.
    const std::vector<std::string> changedFirst{"start " + std::string(kSecond), "load second"};
    const std::vector<std::string> reportedFirst{"load first", "start " + std::string(kSecond),
                                                 "load second"};
    EXPECT_TRUE(sequence == changedFirst || sequence == reportedFirst)
        << testing::PrintToString(sequence);
    firstReportedBeforeTheChange = sequence == reportedFirst;
  }
  // The changes covered the whole way, up to the previous item's own report.
  EXPECT_TRUE(firstReportedBeforeTheChange);
}

// --- Progress ---

Value progress(double currentTime, Value playable, std::int64_t atValue, std::int64_t date,
               ViewTag tag, Value seekable) {
  // `atValue` is the bare value of a CMTime, which means something only together with its
  // timescale. `date` is in whole seconds since the epoch, and 0 if the medium has no date.
  return Value{{"currentTime", currentTime},
               {"playableDuration", std::move(playable)},
               {"atValue", atValue},
               {"currentPlaybackTime", date},
               {"target", tag},
               {"seekableDuration", std::move(seekable)}};
}

TEST_F(RCTVideoLoadReportTest, ProgressOnTheCroppedTimeline) {
  runtime->listen(tag, "onVideoProgress");
  // With a crop start of 5000 ms, position 12 is reported as 12 - 5 = 7 and the playable end as 60
  // - 5 = 55. The seekable duration is not shifted and stays 60.
  load(SimMedia().duration(60).video(640, 360), Value{{"cropStart", 5000}});
  view->_player->seekToTime(CMTimeMake(12, 1));
  loop.runUntilIdle();
  // The time passed in is zero although 7 is reported: the position comes from the player, not
  // from the argument.
  view->handleTimeUpdate(kCMTimeZero);
  // Subtracted as CMTime and not as seconds, because the report carries the raw value and that
  // depends on the timescale of the result.
  const CMTime position = CMTimeSubtract(view->_player->currentTime(), CMTimeMake(5000, 1000));
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{
                line("onVideoProgress", progress(7.0, 55.0, position.value, 0, tag, 60.0))});

  view->_player->seekToTime(CMTimeMake(3, 1));  // before the crop start: nothing
  loop.runUntilIdle();
  view->handleTimeUpdate(kCMTimeZero);
  EXPECT_TRUE(takeEvents().empty());
}

TEST_F(RCTVideoLoadReportTest, ProgressNeverPassesTheDuration) {
  runtime->listen(tag, "onVideoProgress");
  const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  auto item = load(SimMedia().duration(60).video(640, 360).currentDate(date));
  // Shortens the duration to 30 while the loaded ranges still reach 60, so the player can stand at
  // 30.4, beyond the reported end.
  item->duration = CMTimeMake(30, 1);
  view->_player->seekToTime(CMTimeMakeWithSeconds(30.4, 1000));
  loop.runUntilIdle();
  // With false the position 30.4 is capped at 30; with true the duration is reported in place of
  // the position. Both give 30. `atValue` keeps the uncapped position, and the date is the start
  // date plus 30 whole seconds.
  view->sendProgressUpdate(false);
  view->sendProgressUpdate(true);
  const auto at = view->_player->currentTime().value;
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{
                line("onVideoProgress", progress(30.0, 60.0, at, 1700000030, tag, 60.0)),
                line("onVideoProgress", progress(30.0, 60.0, at, 1700000030, tag, 60.0))}));
}

TEST_F(RCTVideoLoadReportTest, AReportThatAProgressCallbackCausesLeavesTheOneItHearsIntact) {
  load(SimMedia().duration(60).video(640, 360));
  view->_player->seekToTime(CMTimeMake(12, 1));
  loop.runUntilIdle();
  std::vector<std::string> heard;
  // Set on the view directly, so the callback gets the report by reference and would notice a
  // nested report writing into the same object.
  view->setOnVideoProgress([&](const Value& body) {
    const std::string before = body.dump();
    // True for the first call only. "outer" is pushed before the nested report is sent, which
    // stops that report from causing another.
    if (heard.empty()) {
      heard.push_back("outer");
      view->sendProgressUpdate(true);  // the script's listener causes a report at the end
    }
    EXPECT_EQ(body.dump(), before) << "the report changed under its callback";
    heard.push_back(body.dump());
  });
  view->sendProgressUpdate(false);
  view->sendProgressUpdate(false);  // and the next report is whole again
  const auto at = view->_player->currentTime().value;
  // The nested report finishes first, so its 60 comes before the 12 of the report that caused it;
  // the last 12 belongs to the second call.
  EXPECT_EQ(heard, (std::vector<std::string>{"outer", progress(60.0, 60.0, at, 0, tag, 60.0).dump(),
                                             progress(12.0, 60.0, at, 0, tag, 60.0).dump(),
                                             progress(12.0, 60.0, at, 0, tag, 60.0).dump()}));
}

TEST_F(RCTVideoLoadReportTest, LiveMediaReportsItsPositionButNoEnd) {
  runtime->listen(tag, "onVideoProgress");
  auto item = load(SimMedia().live().video(640, 360));
  // Starts playback, as the view is not paused; two seconds on the loop's clock then bring the
  // position to 2.0.
  view->applyModifiers();
  loop.advance(2s);
  // A seekable window of unknown length is reported as the integer 0.
  engine->setSeekableTimeRanges(item, {CMTimeRangeMake(kCMTimeZero, kCMTimeIndefinite)});
  view->sendProgressUpdate(false);
  view->sendProgressUpdate(true);
  const auto events = runtime->takeEvents();
  // Two reports were asked for and one arrives: live media has no duration to give as its end
  // position, so the call with true sends nothing.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].body["currentTime"], 2.0);
  EXPECT_EQ(events[0].body["seekableDuration"], 0);
  EXPECT_TRUE(events[0].body["seekableDuration"].is_number_integer());
}

TEST_F(RCTVideoLoadReportTest, NoProgressWhileTheItemLoads) {
  runtime->listen(tag, "onVideoProgress");
  engine->add(kMovie, SimMedia().duration(60).loadDelay(1s));
  // `load()` is not used because it insists on a ready item. The loop does not run here, so the
  // item is still loading when progress is requested.
  installItem(kMovie);
  view->sendProgressUpdate(false);
  EXPECT_TRUE(takeEvents().empty());
}

// --- End of item ---

TEST_F(RCTVideoLoadReportTest, EndWithoutRepeatReportsTheDurationThenTheEnd) {
  runtime->listen(tag, "onVideoProgress");
  runtime->listen(tag, "onVideoEnd");
  auto item = load(SimMedia().duration(30).video(640, 360));
  // One second short of the end, so the reported 30 must come from the duration and not from the
  // player's position. `atValue` still follows the player at 29.
  view->_player->seekToTime(CMTimeMake(29, 1));
  loop.runUntilIdle();
  Notification ended{AVPlayerItemDidPlayToEndTimeNotification, item, {}};
  view->handlePlayerItemDidReachEnd(&ended);
  loop.runUntilIdle();
  const auto at = view->_player->currentTime().value;
  EXPECT_EQ(takeEvents(), (std::vector<std::string>{
                              line("onVideoProgress", progress(30.0, 30.0, at, 0, tag, 30.0)),
                              line("onVideoEnd", Value{{"target", tag}})}));
  EXPECT_TRUE(engine->seeks().size() == 1u);  // only the test's own seek
}

TEST_F(RCTVideoLoadReportTest, RepeatSeeksBackToTheCropStartAndPlaysOn) {
  runtime->listen(tag, "onVideoEnd");
  auto item = load(SimMedia().duration(30).video(640, 360), Value{{"cropStart", 5000}});
  view->_repeat = true;
  view->setPaused(true);
  // Written to the field, not through the setter, so the player stays stopped while the view
  // counts as not paused. A rate of 1 later can then come only from the modifiers.
  view->_paused = false;  // the modifiers after the seek start playback again
  Notification ended{AVPlayerItemDidPlayToEndTimeNotification, item, {}};
  view->handlePlayerItemDidReachEnd(&ended);
  // The handler only starts the seek; playback resumes after the seek has completed on the loop.
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  loop.runUntilIdle();
  ASSERT_EQ(engine->seeks().size(), 1u);
  // The crop start of 5000 ms is the target instead of 0, and the zero tolerances below demand
  // that exact position.
  EXPECT_EQ(engine->seeks()[0].requested, CMTimeMake(5000, 1000));
  EXPECT_EQ(engine->seeks()[0].toleranceBefore, kCMTimeZero);
  EXPECT_EQ(engine->seeks()[0].toleranceAfter, kCMTimeZero);
  EXPECT_EQ(view->_player->rate.get(), 1.0F);
  // The end is reported on a repeat as well, although playback goes on.
  EXPECT_EQ(takeEvents(), std::vector<std::string>{line("onVideoEnd", Value{{"target", tag}})});
}

TEST_F(RCTVideoLoadReportTest, FailedItemReportsItsError) {
  runtime->listen(tag, "onVideoError");
  engine->add(kMovie, SimMedia().failWith(-11828, "Cannot Open"));
  installItem(kMovie);
  loop.runUntilIdle();
  // The loop does not run after this call, so the error has to be sent before the handler returns.
  // The reason and suggestion that the failure lacks are reported as empty strings.
  view->handlePlayerItemStatusChange(view->_playerItem, {});
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{
                line("onVideoError", Value{{"error", Value{{"code", -11828},
                                                           {"localizedDescription", "Cannot Open"},
                                                           {"localizedFailureReason", ""},
                                                           {"localizedRecoverySuggestion", ""},
                                                           {"domain", "AVFoundationErrorDomain"}}},
                                           {"target", tag}})});
}

}  // namespace
