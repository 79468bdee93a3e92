/*
 * Plays files through an RCTVideo view on the real engine and checks what a script would be told.
 * The tests set properties on the view through the TestRuntime, wait until an event arrives, and
 * then compare the recorded events. Where events do not tell enough, they reach into the view for
 * its item, playback or observer. The fixture listens to four events only, and the exact event
 * lists the tests expect rest on that choice.
 */
#include <gtest/gtest.h>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/RCTVideo.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

// The component on the real engine, driven the way a script drives it.
class RealEngineComponentTest : public RealPlaybackFixture {
 protected:
  // The now playing manager outlives a single test, so it is reset here and again in the
  // destructor to keep one test's state out of the next.
  RealEngineComponentTest() : RealPlaybackFixture(Engine::Real) {
    NowPlayingInfoCenterManager::resetForTesting();
    for (const char* event : {"onVideoLoadStart", "onVideoLoad", "onVideoError", "onVideoEnd"}) {
      runtime->listen(tag, event);
    }
  }
  ~RealEngineComponentTest() override {
    // The view goes first, and the jobs still queued then run while the runtime and the temporary
    // home exist, since members are destroyed after this body. The reset comes last so that it
    // also clears what those jobs leave behind.
    runtime->removeView(tag);
    drainQueuedJobs();
    NowPlayingInfoCenterManager::resetForTesting();
  }

  void play(const std::string& path) {
    runtime->setProperty(tag, "src", Value{{"uri", "file://" + path}, {"isAsset", true}});
    runtime->setProperty(tag, "paused", false);
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : runtime->events()) names.push_back(event.name);
    return names;
  }
  bool received(const std::string& name) const {
    // Kept in a local because eventNames returns a new vector at each call: begin and end must
    // come from the same one.
    auto names = eventNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // Searches from the newest event back and gives null when there is none, so callers first make
  // sure the event came. The pointer leads into the runtime's own list: use it before that list
  // changes or is taken.
  const TestRuntime::Event* last(const std::string& name) const {
    const auto& events = runtime->events();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }

  // The order of these members matters: the home is in place before the runtime is made and
  // outlasts it, and the tag's initializer needs the runtime.
  TemporaryHome home;
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = runtime->createView();
};

TEST_F(RealEngineComponentTest, AClipPlayedToItsEndReportsOnVideoEnd) {
  play(media.clip);
  // Waiting for the error as well ends the wait at once when playback fails, and the comparison
  // below then shows which events came instead.
  ASSERT_TRUE(waitFor([&] { return received("onVideoEnd") || received("onVideoError"); }));
  EXPECT_EQ(eventNames(),
            (std::vector<std::string>{"onVideoLoadStart", "onVideoLoad", "onVideoEnd"}));
  EXPECT_EQ(last("onVideoEnd")->body, (Value{{"target", tag}}));
}

TEST_F(RealEngineComponentTest, OnVideoLoadReportsTheClipsDurationSizeAndTracks) {
  play(media.clip);
  ASSERT_TRUE(waitFor([&] { return received("onVideoLoad") || received("onVideoError"); }));
  // Stops here if the second event is the error, because last would then give null and the next
  // line would dereference it.
  ASSERT_EQ(eventNames().at(1), "onVideoLoad");
  const Value& load = last("onVideoLoad")->body;
  EXPECT_NEAR(load.at("duration").get<double>(), RealTestMedia::kClipSeconds, 0.05);
  EXPECT_EQ(load.at("naturalSize"), (Value{{"width", RealTestMedia::kWidth},
                                           {"height", RealTestMedia::kHeight},
                                           {"orientation", "landscape"}}));
  std::vector<std::pair<std::string, bool>> audio;
  for (const auto& track : load.at("audioTracks")) {
    audio.emplace_back(track.at("language"), track.at("selected"));
  }
  EXPECT_EQ(audio, (std::vector<std::pair<std::string, bool>>{{"en", true}, {"fr", false}}));
  ASSERT_EQ(load.at("textTracks").size(), 1U);
  EXPECT_EQ(load.at("textTracks").front().at("language"), "en");
  EXPECT_EQ(load.at("target"), tag);
}

// The language is chosen before there is a source, so the choice has to be kept until the tracks
// are known. The view stays paused, which shows that the switch does not wait for playback.
TEST_F(RealEngineComponentTest, SelectedAudioTrackByLanguageSwitchesTheEnginesAudio) {
  runtime->setProperty(tag, "selectedAudioTrack", Value{{"type", "language"}, {"value", "fr"}});
  runtime->setProperty(tag, "src", Value{{"uri", "file://" + media.clip}, {"isAsset", true}});
  runtime->setProperty(tag, "paused", true);
  ASSERT_TRUE(waitFor([&] { return received("onVideoLoad") || received("onVideoError"); }));
  const auto item = runtime->viewAs<RCTVideo>(tag)->_playerItem;
  ASSERT_NE(item, nullptr);
  auto* playback = dynamic_cast<MpvPlayback*>(item->playback());
  ASSERT_NE(playback, nullptr);
  // The engine may switch after onVideoLoad, hence the wait. mpv gives this track's language as
  // "fra", while the component takes and reports it as "fr".
  EXPECT_TRUE(waitFor(
      [&] { return playback->engineProperty("current-tracks/audio/lang") == std::string("fra"); }));
}

// repeat over a crop window that starts at or past the clip's end and ends beyond it: there
// is nothing to loop, so the view stops at the first end as it does on the simulated engine
// (RepeatOverAnEmptyWindow): no seek back, and the progress clock stops with that end.
TEST_F(RealEngineComponentTest, RepeatOverACropPastTheEndEndsOnce) {
  // 4000 is the case of a window starting at the clip's end, 5000 the one past it. Both passes use
  // the same view, so the second also replaces a source that has ended.
  for (const int cropStart : {4000, 5000}) {
    SCOPED_TRACE(cropStart);
    runtime->setProperty(tag, "repeat", true);
    runtime->setProperty(tag, "src",
                         Value{{"uri", "file://" + media.clip},
                               {"isAsset", true},
                               {"cropStart", cropStart},
                               {"cropEnd", 8000}});
    runtime->setProperty(tag, "paused", false);
    ASSERT_TRUE(waitFor([&] { return received("onVideoEnd") || received("onVideoError"); }));
    ASSERT_TRUE(received("onVideoEnd"));
    const auto view = runtime->viewAs<RCTVideo>(tag);
    // Decided when the end was reported: a loop would have kept the clock and sought back.
    EXPECT_EQ(view->_playerObserver->timeObserver(), nullptr);
    // Empties the list, or the second pass would find the first one's onVideoEnd and stop waiting
    // before its own source had played.
    runtime->takeEvents();
  }
}

struct BadFile {
  const char* name;
  // A pointer to the member, not a path: the parameters are made before any fixture, and the path
  // is read from the fixture's media once the test runs.
  std::string RealTestMedia::*path;
};

// Takes only the parameter interface, because the base fixture is already a test class and
// TestWithParam would bring in a second one.
class RealEngineBadFileTest : public RealEngineComponentTest,
                              public testing::WithParamInterface<BadFile> {};

TEST_P(RealEngineBadFileTest, ABadFileReportsOnVideoErrorWithTheItemsError) {
  play(media.*GetParam().path);
  ASSERT_TRUE(waitFor([&] { return received("onVideoError"); }));
  // No onVideoLoad may come before the error, not even for the truncated file.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"onVideoLoadStart", "onVideoError"}));
  const Value& error = last("onVideoError")->body.at("error");
  EXPECT_FALSE(error.at("domain").get<std::string>().empty());
  EXPECT_NE(error.at("code"), 0);
  EXPECT_FALSE(error.at("localizedDescription").get<std::string>().empty());
  EXPECT_FALSE(error.at("localizedFailureReason").get<std::string>().empty());
  const auto item = runtime->viewAs<RCTVideo>(tag)->_playerItem;
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->error(), nullptr);
  // The script must get the code and domain of the item's own error, not a general one made up for
  // the event.
  EXPECT_EQ(error.at("code"), item->error()->code);
  EXPECT_EQ(error.at("domain"), item->error()->domain);
}

INSTANTIATE_TEST_SUITE_P(Files, RealEngineBadFileTest,
                         testing::Values(BadFile{"Missing", &RealTestMedia::missing},
                                         BadFile{"Corrupt", &RealTestMedia::corrupt},
                                         BadFile{"Truncated", &RealTestMedia::truncated},
                                         BadFile{"TextFile", &RealTestMedia::text}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
