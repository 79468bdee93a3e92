// The reports at the moments between two steady states: a new source, a failed one, a seek
// that another overtakes, a cue that ends, a selection, the end of the item, and commands
// from the desktop. Each case drives the element as the script does (properties,
// commands) on the simulated engine and the virtual clock, and compares the whole sequence
// of events the script hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"
#include "platform/UIKit/UIApplication.h"
#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using State = TestRuntime::PromiseState;

constexpr const char* kFirst = "https://media.example.com/first.mp4";
constexpr const char* kSecond = "https://media.example.com/second.mp4";
// Not in the catalog: the item fails as it loads.
constexpr const char* kMissing = "https://media.example.com/missing.mp4";

// A network source map of `uri` with the keys of `extra`.
Value sourceOf(const char* uri, Value extra = Value::object()) {
  Value map{{"uri", uri}, {"isNetwork", true}};
  map.update(extra);
  return map;
}

class RCTVideoTransitionsTest : public VideoViewFixture {
 protected:
  RCTVideoTransitionsTest() {
    NowPlayingInfoCenterManager::resetForTesting();
    MPRemoteCommandCenter::resetForTesting();
    UIApplication::sharedApplication().reset();
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
  }
  ~RCTVideoTransitionsTest() override {
    NowPlayingInfoCenterManager::resetForTesting();
    MPRemoteCommandCenter::resetForTesting();
    UIApplication::sharedApplication().reset();
  }


 public:
  // What the cases of the tables do as the script.
  void set(const char* name, const Value& value) { runtime->setProperty(tag, name, value); }
  void setSrc(const Value& map) { set("src", map); }
  void runLoop() { loop.runUntilIdle(); }
  void advance(Duration by) { loop.advance(by); }

 protected:
  void listen(std::initializer_list<const char*> events, ViewTag on = 0) {
    for (const char* e : events) runtime->listen(on ? on : tag, e);
  }
  // The events since the last call; progress reduced to its position, the load report to
  // its position and track lists, and the view tag left out.
  Lines takeCompact() {
    Lines lines;
    for (auto e : runtime->takeEvents()) {
      if (e.body.is_object()) e.body.erase("target");
      if (e.name == "onVideoProgress") {
        lines.push_back("progress " + e.body["currentTime"].dump() + " playable " +
                        e.body["playableDuration"].dump());
      } else if (e.name == "onVideoLoad") {
        lines.push_back("onVideoLoad " + e.body["currentTime"].dump() + " " +
                        e.body["audioTracks"].dump() + " " + e.body["textTracks"].dump());
      } else {
        lines.push_back(line(e.name, e.body));
      }
    }
    return lines;
  }
  std::size_t askPosition() { return *runtime->sendCommand("getCurrentPosition", {tag}); }
  std::string answer(std::size_t promise) const {
    const auto& outcome = runtime->promises()[promise];
    switch (outcome.state) {
      case State::Pending:
        return "pending";
      case State::Resolved:
        return "resolved " + outcome.result.dump();
      case State::Rejected:
        return "rejected " + outcome.code;
    }
    return "";
  }
};

// --- getCurrentPosition: an item answers its time; a first load is waited for ---

struct PositionCase {
  const char* name;
  // What the script does before asking; the question is asked right after, before the
  // loop runs.
  std::function<void(RCTVideoTransitionsTest&)> before;
  const char* answer;
};

class PositionQuery : public RCTVideoTransitionsTest,
                      public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionQuery, AnswersAsTheItemStands) {
  engine->add(kFirst, SimMedia().duration(10).video(640, 360).loadDelay(300ms));
  runtime->setProperty(tag, "paused", true);
  GetParam().before(*this);
  const auto asked = askPosition();
  loop.advance(1s);
  EXPECT_EQ(answer(asked), GetParam().answer);
  EXPECT_EQ(runtime->promises()[asked].calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionQuery,
    ::testing::Values(
        PositionCase{"NoSource", [](auto&) {}, "rejected PLAYER_NOT_AVAILABLE"},
        PositionCase{"EmptyUri", [](auto& t) { t.setSrc(Value{{"uri", ""}}); },
                     "rejected PLAYER_NOT_AVAILABLE"},
        // Asked before the item is installed: the answer waits for it (a loading item is at 0).
        PositionCase{"RightAfterSrc", [](auto& t) { t.setSrc(sourceOf(kFirst)); }, "resolved 0.0"},
        // A source that gives no asset at all: the load fails and the wait ends in a refusal.
        PositionCase{"SourceWithoutAsset",
                     [](auto& t) { t.setSrc(Value{{"uri", "not a url"}, {"isNetwork", true}}); },
                     "rejected PLAYER_NOT_AVAILABLE"},
        // A failed item is still the element's item: it answers its time.
        PositionCase{"FailedItem",
                     [](auto& t) {
                       t.setSrc(sourceOf(kMissing));
                       t.runLoop();
                     },
                     "resolved 0.0"},
        // Asked right after a second source: the first item (paused at 2 s) has gone, the
        // second is installed in the load's first job and answers while it loads.
        PositionCase{"RightAfterASecondSource",
                     [](auto& t) {
                       t.setSrc(sourceOf(kFirst, Value{{"startPosition", 2000}}));
                       t.advance(1s);
                       t.setSrc(sourceOf(kFirst));
                     },
                     "resolved 0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A source's start belongs to that source ---

struct StartCase {
  const char* name;
  Value firstSource;
  // Seeks the script asks for after setting the second source.
  std::optional<double> seekAfterSecondSrc;
  double secondStartsAt;
};

class StartOfTheNextSource : public RCTVideoTransitionsTest,
                             public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartOfTheNextSource, ComesFromItsOwnSource) {
  engine->add(kFirst, SimMedia().duration(10).video(640, 360).loadDelay(500ms));
  engine->add(kSecond, SimMedia().duration(10).video(640, 360));
  listen({"onVideoLoad"});
  runtime->setProperty(tag, "paused", true);
  runtime->setProperty(tag, "src", GetParam().firstSource);
  loop.advance(100ms);  // installed, not ready yet (or failed)
  runtime->setProperty(tag, "src", sourceOf(kSecond));
  if (GetParam().seekAfterSecondSrc) {
    runtime->sendCommand("seekCmd", {tag, *GetParam().seekAfterSecondSrc, 0});
  }
  loop.advance(1s);
  EXPECT_EQ(seconds(view->_player->currentTime()), GetParam().secondStartsAt);
  EXPECT_EQ(view->_startPosition, -1);
  EXPECT_FALSE(view->_pendingSeek);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartOfTheNextSource,
    ::testing::Values(
        StartCase{"ReplacedStartPosition", sourceOf(kFirst, Value{{"startPosition", 5000}}),
                  std::nullopt, 0},
        StartCase{"ReplacedCropStart", sourceOf(kFirst, Value{{"cropStart", 3000}}), std::nullopt,
                  0},
        StartCase{"FailedStartPosition", sourceOf(kMissing, Value{{"startPosition", 5000}}),
                  std::nullopt, 0},
        StartCase{"FailedCropStart", sourceOf(kMissing, Value{{"cropStart", 3000}}), std::nullopt,
                  0},
        // The script's own seek after the new source is for the new source.
        StartCase{"SeekAfterTheNewSrcStays", sourceOf(kFirst, Value{{"startPosition", 5000}}), 2.0,
                  2.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A seek asked for after the new src, while the player still holds the previous ready item,
// waits for the new item instead of moving the old one.
TEST_F(RCTVideoTransitionsTest, ASeekAfterANewSrcWaitsForTheNewItem) {
  engine->add(kFirst, SimMedia().duration(10).video(640, 360));
  engine->add(kSecond, SimMedia().duration(10).video(640, 360).loadDelay(500ms));
  runtime->setProperty(tag, "paused", true);
  loadObserved(sourceOf(kFirst));
  runtime->setProperty(tag, "src", sourceOf(kSecond));
  runtime->sendCommand("seekCmd", {tag, 4.0, 0});
  loop.advance(1s);
  auto asset = std::dynamic_pointer_cast<AVURLAsset>(view->_playerItem->asset());
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->URL().absoluteString(), kSecond);
  EXPECT_EQ(seconds(view->_player->currentTime()), 4.0);
}

// --- Subtitles the script draws are taken away ---

struct SubtitleCase {
  const char* name;
  std::function<void(RCTVideoTransitionsTest&)> whileShown;
  Lines expected;
};

class DrawnSubtitles : public RCTVideoTransitionsTest,
                       public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(DrawnSubtitles, LeaveTheScreenWithAnEmptyText) {
  engine->add(kFirst, SimMedia()
                          .duration(10)
                          .video(640, 360)
                          .text("en", "English")
                          .defaultTrack()
                          .cue(0.5, 1.5, "Hello")
                          .cue(1.5, 2.0, "World"));
  engine->add(kSecond, SimMedia().duration(10).video(640, 360).loadDelay(500ms));
  listen({"onTextTrackDataChanged"});
  loadObserved(sourceOf(kFirst));
  loop.advance(1s);  // "Hello" is shown
  GetParam().whileShown(*this);
  loop.advance(2s);
  EXPECT_EQ(takeCompact(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnSubtitles,
    ::testing::Values(
        SubtitleCase{"CuesEnd", [](auto&) {},
                     Lines{R"(onTextTrackDataChanged {"subtitleTracks":"Hello"})",
                           R"(onTextTrackDataChanged {"subtitleTracks":"World"})",
                           R"(onTextTrackDataChanged {"subtitleTracks":""})"}},
        SubtitleCase{"TurnedOff",
                     [](auto& t) { t.set("selectedTextTrack", Value{{"type", "disabled"}}); },
                     Lines{R"(onTextTrackDataChanged {"subtitleTracks":"Hello"})",
                           R"(onTextTrackDataChanged {"subtitleTracks":""})"}},
        SubtitleCase{"NewSource", [](auto& t) { t.setSrc(sourceOf(kSecond)); },
                     Lines{R"(onTextTrackDataChanged {"subtitleTracks":"Hello"})",
                           R"(onTextTrackDataChanged {"subtitleTracks":""})"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The pause with which a new source is installed is reported ---

struct NewSourceCase {
  const char* name;
  const char* second;
  Lines expected;
};

class PlayingStateAcrossANewSource : public RCTVideoTransitionsTest,
                                     public ::testing::WithParamInterface<NewSourceCase> {};

TEST_P(PlayingStateAcrossANewSource, IsReportedAsItIs) {
  engine->add(kFirst, SimMedia().duration(10).video(640, 360));
  engine->add(kSecond, SimMedia().duration(10).video(640, 360).loadDelay(200ms));
  listen({"onPlaybackRateChange", "onVideoPlaybackStateChanged", "onVideoLoad", "onVideoError"});
  loadObserved(sourceOf(kFirst));
  loop.advance(1s);
  takeCompact();
  runtime->setProperty(tag, "src", sourceOf(GetParam().second));
  loop.advance(1s);
  EXPECT_EQ(takeCompact(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayingStateAcrossANewSource,
    ::testing::Values(
        NewSourceCase{
            "Loads", kSecond,
            Lines{R"(onPlaybackRateChange {"playbackRate":0.0})",
                  R"(onVideoPlaybackStateChanged {"isPlaying":false,"isSeeking":false})",
                  R"(onVideoLoad 0.0 [] [])", R"(onPlaybackRateChange {"playbackRate":1.0})",
                  R"(onVideoPlaybackStateChanged {"isPlaying":true,"isSeeking":false})"}},
        NewSourceCase{
            "Fails", kMissing,
            Lines{R"(onPlaybackRateChange {"playbackRate":0.0})",
                  R"(onVideoPlaybackStateChanged {"isPlaying":false,"isSeeking":false})",
                  R"(onVideoError {"error":{"code":-1100,"localizedDescription":"The requested URL was not found on this server.","localizedFailureReason":"","localizedRecoverySuggestion":"","domain":"NSURLErrorDomain"}})"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Track lists say what is selected ---

TEST_F(RCTVideoTransitionsTest, TrackListsCarryTheScriptsSelection) {
  engine->add(kFirst, SimMedia()
                          .duration(10)
                          .video(640, 360)
                          .audio("en", "English")
                          .audio("fr", "French")
                          .text("en", "English CC")
                          .text("fr", "French CC"));
  listen({"onVideoLoad", "onAudioTracks", "onTextTracks"});
  runtime->setProperty(tag, "selectedAudioTrack", Value{{"type", "language"}, {"value", "fr"}});
  runtime->setProperty(tag, "selectedTextTrack", Value{{"type", "index"}, {"value", "1"}});
  loadObserved(sourceOf(kFirst));
  loop.advance(100ms);
  auto entry = [](int index, const char* title, const char* language, bool selected) {
    return Value{{"index", index}, {"title", title}, {"language", language}, {"selected", selected}}
        .dump();
  };
  auto audio = [&](bool en) {
    return "[" + entry(0, "English", "en", en) + "," + entry(1, "French", "fr", !en) + "]";
  };
  auto text = [&](bool en, bool fr) {
    return "[" + entry(0, "English CC", "en", en) + "," + entry(1, "French CC", "fr", fr) + "]";
  };
  // The lists sent as the tracks became known say what the media selected (before the
  // script's selections were applied); the load report says what the script chose, and the
  // lists follow it.
  EXPECT_EQ(takeCompact(), (Lines{R"(onTextTracks {"textTracks":)" + text(false, false) + "}",
                                  R"(onAudioTracks {"audioTracks":)" + audio(true) + "}",
                                  "onVideoLoad 0.0 " + audio(false) + " " + text(false, true),
                                  R"(onAudioTracks {"audioTracks":)" + audio(false) + "}",
                                  R"(onTextTracks {"textTracks":)" + text(false, true) + "}"}));

  // A selection once the item plays sends the list again; one that changes nothing does not.
  runtime->setProperty(tag, "selectedAudioTrack", Value{{"type", "language"}, {"value", "en"}});
  runtime->setProperty(tag, "selectedTextTrack", Value{{"type", "disabled"}});
  loop.advance(100ms);
  runtime->setProperty(tag, "volume", 0.5);  // re-applies both selections
  loop.advance(100ms);
  EXPECT_EQ(takeCompact(), (Lines{R"(onAudioTracks {"audioTracks":)" + audio(true) + "}",
                                  R"(onTextTracks {"textTracks":)" + text(false, false) + "}"}));
}

// --- The end of a crop window ---

struct WindowCase {
  const char* name;
  Value crop;
  Lines lastReports;
};

class EndOfACropWindow : public RCTVideoTransitionsTest,
                         public ::testing::WithParamInterface<WindowCase> {};

TEST_P(EndOfACropWindow, IsTheWindowsEndOnTheReportedTimeline) {
  engine->add(kFirst, SimMedia().duration(10).video(640, 360));
  listen({"onVideoProgress", "onVideoEnd"});
  loadObserved(sourceOf(kFirst, GetParam().crop));
  loop.advance(20s);
  auto events = takeCompact();
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(Lines(events.end() - 3, events.end()), GetParam().lastReports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfACropWindow,
    ::testing::Values(WindowCase{"StartAndEnd",
                                 Value{{"cropStart", 2000}, {"cropEnd", 5000}},
                                 {"progress 2.75 playable 3.0", "progress 3.0 playable 3.0",
                                  R"(onVideoEnd {})"}},
                      WindowCase{"EndBeyondTheMedia",
                                 Value{{"cropStart", 8000}, {"cropEnd", 30000}},
                                 {"progress 1.75 playable 22.0", "progress 2.0 playable 22.0",
                                  R"(onVideoEnd {})"}},
                      // Only a start: the media's end, and what is loaded up to it.
                      WindowCase{"StartOnly",
                                 Value{{"cropStart", 7000}},
                                 {"progress 2.75 playable 3.0", "progress 3.0 playable 3.0",
                                  R"(onVideoEnd {})"}},
                      WindowCase{"Uncropped",
                                 Value::object(),
                                 {"progress 9.75 playable 10.0", "progress 10.0 playable 10.0",
                                  R"(onVideoEnd {})"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A seek overtaken by another ---

TEST_F(RCTVideoTransitionsTest, OnlyTheSeekThatFinishesReportsAndResumes) {
  engine->add(kFirst, SimMedia().duration(30).video(640, 360).seekDelay(200ms));
  listen({"onVideoSeek", "onPlaybackRateChange"});
  loadObserved(sourceOf(kFirst));
  loop.advance(1s);
  takeCompact();
  runtime->sendCommand("seekCmd", {tag, 5.0, 0});
  loop.advance(100ms);
  runtime->sendCommand("seekCmd", {tag, 20.0, 0});
  loop.advance(100ms);
  // The first seek was interrupted: the player stays paused for the second.
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  loop.advance(300ms);
  EXPECT_EQ(takeCompact(),
            (Lines{R"(onPlaybackRateChange {"playbackRate":0.0})",
                   R"(onPlaybackRateChange {"playbackRate":1.0})",
                   R"(onVideoSeek {"currentTime":20.0,"seekTime":20.0})"}));
}

// --- Fullscreen requested while another element is presented ---

TEST_F(RCTVideoTransitionsTest, ASecondFullscreenRequestIsRefusedBeforeAnyEvent) {
  engine->add(kFirst, SimMedia().duration(30).video(640, 360));
  const ViewTag second = runtime->createView();
  auto other = runtime->viewAs<RCTVideo>(second);
  for (ViewTag t : {tag, second}) {
    listen({"onVideoFullscreenPlayerWillPresent", "onVideoFullscreenPlayerDidPresent",
            "onVideoFullscreenPlayerWillDismiss", "onVideoFullscreenPlayerDidDismiss"},
           t);
    runtime->setProperty(t, "paused", true);
    runtime->setProperty(t, "src", sourceOf(kFirst));
  }
  loop.advance(100ms);
  auto fullscreen = [&](ViewTag t, bool on) {
    runtime->setProperty(t, "fullscreen", on);
    loop.runUntilIdle();
  };
  // A paused element still has events to send while its presentation or its dismissal is
  // under way (the application must not end between WillPresent and DidPresent).
  runtime->setProperty(tag, "fullscreen", true);
  EXPECT_TRUE(view->canStillSendEvents());
  loop.runUntilIdle();
  EXPECT_FALSE(view->canStillSendEvents());
  runtime->setProperty(tag, "fullscreen", false);
  EXPECT_TRUE(view->canStillSendEvents());
  loop.runUntilIdle();
  EXPECT_FALSE(view->canStillSendEvents());
  fullscreen(tag, true);
  fullscreen(second, true);
  fullscreen(second, false);
  fullscreen(tag, false);
  fullscreen(second, true);
  Lines heard;
  for (const auto& e : runtime->takeEvents()) heard.push_back(e.name + " " + e.body.dump());
  auto event = [](const char* name, ViewTag t) {
    return std::string(name) + " " + Value{{"target", t}}.dump();
  };
  EXPECT_EQ(heard, (Lines{event("onVideoFullscreenPlayerWillPresent", tag),
                          event("onVideoFullscreenPlayerDidPresent", tag),
                          event("onVideoFullscreenPlayerWillDismiss", tag),
                          event("onVideoFullscreenPlayerDidDismiss", tag),
                          event("onVideoFullscreenPlayerWillPresent", tag),
                          event("onVideoFullscreenPlayerDidPresent", tag),
                          event("onVideoFullscreenPlayerWillDismiss", tag),
                          event("onVideoFullscreenPlayerDidDismiss", tag),
                          event("onVideoFullscreenPlayerWillPresent", second),
                          event("onVideoFullscreenPlayerDidPresent", second)}));
  EXPECT_TRUE(other->_fullscreenPlayerPresented);
}

// --- The load report comes before the seeks made at readiness ---

// The seek a source asks for (its crop start, its start position) or the script asked for
// before readiness is issued when the item becomes ready; however fast the engine lands it,
// the script hears the load report first, then the seek.
TEST_F(RCTVideoTransitionsTest, TheLoadReportComesBeforeTheSeeksOfReadiness) {
  const struct {
    const char* name;
    Value extra;
    std::optional<double> seekBeforeReady;
    double seekTime;
  } cases[] = {
      {"crop start", Value{{"cropStart", 1500}, {"cropEnd", 4000}}, std::nullopt, 1.5},
      {"start position", Value{{"startPosition", 2000}}, std::nullopt, 2.0},
      {"a seek asked while loading", Value::object(), 3.0, 3.0},
  };
  // The seeks land in the job after they are issued, audio and text selections need loading,
  // and the item has lists of both: nothing of the readiness may come between.
  engine->add(kFirst, SimMedia()
                          .duration(10)
                          .video(640, 360)
                          .audio("en", "English")
                          .audio("fr", "French")
                          .text("en", "English CC")
                          .loadDelay(100ms));
  listen({"onVideoLoad", "onVideoSeek"});
  set("selectedAudioTrack", Value{{"type", "language"}, {"value", "fr"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setSrc(sourceOf(kFirst, c.extra));
    runLoop();
    if (c.seekBeforeReady) {
      runtime->sendCommand("seekCmd", {tag, *c.seekBeforeReady, 100});
    }
    advance(1s);
    auto events = runtime->takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "onVideoLoad");
    EXPECT_EQ(events[1].name, "onVideoSeek");
    EXPECT_EQ(events[1].body["seekTime"], c.seekTime);
  }
}

// --- Readiness for display in controls mode ---

TEST_F(RCTVideoTransitionsTest, ReadinessIsReportedOnlyWhenThePictureCanBeShown) {
  engine->add(kFirst, SimMedia().duration(30).video(640, 360));
  engine->add(kSecond, SimMedia().duration(30).video(640, 360).loadDelay(1500ms));
  listen({"onReadyForDisplay", "onVideoLoad"});
  runtime->setProperty(tag, "controls", true);
  loadObserved(sourceOf(kFirst));
  loop.advance(100ms);
  EXPECT_EQ(takeCompact(), (Lines{"onVideoLoad 0.0 [] []", R"(onReadyForDisplay {})"}));
  runtime->setProperty(tag, "src", sourceOf(kSecond));
  loop.advance(1s);
  EXPECT_EQ(takeCompact(), Lines{});  // the picture went away: nothing to report
  loop.advance(1s);
  EXPECT_EQ(takeCompact(), (Lines{"onVideoLoad 0.0 [] []", R"(onReadyForDisplay {})"}));
}

// --- The desktop's commands go through the element ---

TEST_F(RCTVideoTransitionsTest, RemotePlayIsKeptByTheNextModifiers) {
  engine->add(kFirst, SimMedia().duration(30).video(640, 360));
  listen({"onPlaybackRateChange", "onVideoPlaybackStateChanged"});
  runtime->setProperty(tag, "showNotificationControls", true);
  runtime->setProperty(tag, "paused", true);
  loadObserved(sourceOf(kFirst));
  loop.advance(100ms);
  takeCompact();
  auto& center = MPRemoteCommandCenter::sharedCommandCenter();
  center.playCommand().send();
  runtime->setProperty(tag, "volume", 0.5);
  runtime->setProperty(tag, "muted", true);
  loop.advance(1s);
  EXPECT_FALSE(view->_paused);
  EXPECT_EQ(view->_player->rate.get(), 1.0F);
  EXPECT_EQ(takeCompact(),
            (Lines{R"(onPlaybackRateChange {"playbackRate":1.0})",
                   R"(onVideoPlaybackStateChanged {"isPlaying":true,"isSeeking":false})"}));

  center.pauseCommand().send();
  runtime->setProperty(tag, "volume", 1.0);
  loop.advance(1s);
  EXPECT_TRUE(view->_paused);
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  EXPECT_EQ(takeCompact(),
            (Lines{R"(onPlaybackRateChange {"playbackRate":0.0})",
                   R"(onVideoPlaybackStateChanged {"isPlaying":false,"isSeeking":false})"}));
}

// The desktop's volume is the element's, as the script's `volume` is: muted, the element
// stays silent whatever the desktop asks, and plays at the person's volume once unmuted.
TEST_F(RCTVideoTransitionsTest, RemoteVolumeIsTheElementsVolume) {
  engine->add(kFirst, SimMedia().duration(30).video(640, 360));
  listen({"onVolumeChange"});
  runtime->setProperty(tag, "showNotificationControls", true);
  loadObserved(sourceOf(kFirst));
  loop.advance(100ms);
  takeCompact();
  auto& volume = MPRemoteCommandCenter::sharedCommandCenter().changePlaybackVolumeCommand();
  volume.sendVolume(0.25F);
  runtime->setProperty(tag, "muted", true);
  loop.advance(1s);
  EXPECT_EQ(view->_volume, 0.25F);
  volume.sendVolume(0.5F);
  loop.advance(1s);
  EXPECT_EQ(view->_volume, 0.5F);
  EXPECT_EQ(view->_player->volume.get(), 0.0F) << "the muted element took the desktop's volume";
  runtime->setProperty(tag, "muted", false);
  loop.advance(1s);
  EXPECT_EQ(view->_player->volume.get(), 0.5F);
  EXPECT_EQ(takeCompact(),
            (Lines{R"(onVolumeChange {"volume":0.25})", R"(onVolumeChange {"volume":0.0})",
                   R"(onVolumeChange {"volume":0.5})"}));
}

TEST_F(RCTVideoTransitionsTest, ADesktopSeekAfterTheEndBringsBackEveryReport) {
  engine->add(kFirst, SimMedia().duration(1).video(640, 360));
  listen({"onVideoProgress", "onVideoEnd", "onVideoSeek", "onPlaybackRateChange"});
  runtime->setProperty(tag, "showNotificationControls", true);
  loadObserved(sourceOf(kFirst));
  loop.advance(2s);
  takeCompact();
  MPRemoteCommandCenter::sharedCommandCenter().changePlaybackPositionCommand().sendPosition(0.25);
  loop.advance(1s);
  EXPECT_EQ(takeCompact(), (Lines{R"(onPlaybackRateChange {"playbackRate":0.0})",
                                  R"(onPlaybackRateChange {"playbackRate":1.0})",
                                  R"(onVideoSeek {"currentTime":0.25,"seekTime":0.25})",
                                  "progress 0.5 playable 1.0", "progress 0.75 playable 1.0",
                                  "progress 1.0 playable 1.0", R"(onVideoEnd {})"}));
}

}  // namespace
