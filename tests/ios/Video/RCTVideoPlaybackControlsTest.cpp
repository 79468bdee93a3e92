/*
 * Presses remote buttons on the embedded player controller and checks that each choice reaches the
 * script as an event and is stored in the view. The storing matters because setting a property
 * re-applies the view's settings to the player, so a choice known only to the player would be
 * undone by the next volume change. Each test starts about one second into a playing film, with an
 * empty event record.
 */
#include <gtest/gtest.h>

#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kFilm = "https://media.example.com/film.m3u8";

// What the person does with the element's playback controls (controls mode), as the script
// hears it, and that the view keeps it against later property changes.
class RCTVideoPlaybackControlsTest : public VideoViewFixture {
 protected:
  void SetUp() override {
    VideoViewFixture::SetUp();
    engine->add(kFilm, SimMedia()
                           .duration(60)
                           .video(1280, 720)
                           .audio("en", "English")
                           .audio("fr", "Français")
                           .subtitle("en", "English")
                           .defaultTrack());
    for (const char* event : {"onPlaybackRateChange", "onVideoPlaybackStateChanged",
                              "onVideoProgress", "onAudioTracks", "onTextTracks"}) {
      runtime->listen(tag, event);
    }
    // Set before the load, so that the view builds the player controller which press needs.
    runtime->setProperty(tag, "controls", true);
    loadObserved(Value{{"uri", kFilm}, {"isNetwork", true}});
    loop.advance(1s);
    runtime->takeEvents();
  }
  // Runs the loop after each press so that its effects and events have arrived. A failed assertion
  // here leaves only this helper, not the test that called it.
  void press(UIPressType type) {
    ASSERT_TRUE(view->_playerViewController);
    view->_playerViewController->pressesBegan(type);
    loop.runUntilIdle();
  }
  // Reads the record without emptying it, so several event names can be checked after one action.
  // Bodies are returned as JSON text, oldest first.
  std::vector<std::string> heard(const std::string& name) {
    std::vector<std::string> lines;
    for (const auto& event : runtime->events()) {
      if (event.name == name) lines.push_back(event.body.dump());
    }
    return lines;
  }
};

TEST_F(RCTVideoPlaybackControlsTest, APauseIsHeardAndKeptAgainstLaterProperties) {
  press(UIPressType::Select);
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  EXPECT_TRUE(view->_paused);
  EXPECT_EQ(heard("onPlaybackRateChange"),
            std::vector<std::string>{R"({"playbackRate":0.0,"target":1})"});
  EXPECT_EQ(heard("onVideoPlaybackStateChanged"),
            std::vector<std::string>{R"({"isPlaying":false,"isSeeking":false,"target":1})"});
  // Any property that re-applies the settings leaves the person's pause in place.
  runtime->setProperty(tag, "volume", 0.5);
  runtime->setProperty(tag, "muted", false);
  loop.advance(2s);
  EXPECT_EQ(view->_player->rate.get(), 0.0F);
  // The same rule the other way round: once resumed, a volume change must not bring the earlier
  // pause back.
  press(UIPressType::PlayPause);
  runtime->setProperty(tag, "volume", 0.7);
  loop.advance(1s);
  EXPECT_EQ(view->_player->rate.get(), 1.0F);
  EXPECT_FALSE(view->_paused);
}

TEST_F(RCTVideoPlaybackControlsTest, ASkipIsHeardAsProgressAtTheNewPosition) {
  press(UIPressType::RightArrow);
  // Drops what was sent during the press, so the progress read below was reported after the skip.
  runtime->takeEvents();
  loop.advance(250ms);
  const auto progress = heard("onVideoProgress");
  ASSERT_FALSE(progress.empty());
  // One second played in the setup, ten skipped and a quarter played since make 11.25. The
  // tolerance allows for the moment at which progress was last reported.
  EXPECT_NEAR(Value::parse(progress.back())["currentTime"].get<double>(), 11.25, 0.3);
}

TEST_F(RCTVideoPlaybackControlsTest, APanelChoiceIsHeardInTheTrackListsAndKept) {
  press(UIPressType::DownArrow);
  press(UIPressType::DownArrow);
  press(UIPressType::Select);  // French audio
  ASSERT_FALSE(heard("onAudioTracks").empty());
  EXPECT_EQ(heard("onAudioTracks").back(),
            R"({"audioTracks":[{"index":0,"title":"English","language":"en","selected":false},)"
            R"({"index":1,"title":"Français","language":"fr","selected":true}]})");
  // Moves from the audio column to the subtitle column, then up to its first row, which turns
  // subtitles off.
  press(UIPressType::RightArrow);
  press(UIPressType::UpArrow);
  press(UIPressType::Select);  // subtitles off
  ASSERT_FALSE(heard("onTextTracks").empty());
  EXPECT_EQ(heard("onTextTracks").back(),
            R"({"textTracks":[{"index":0,"title":"English","language":"en","selected":false}]})");
  // A later property re-applies the view's selections: the person's.
  runtime->takeEvents();
  runtime->setProperty(tag, "volume", 0.5);
  loop.advance(1s);
  const auto panel = view->_playerViewController->playbackControls().panel();
  // Column 0 is audio with French in row 1, and column 1 is subtitles with off in row 0. Both must
  // still be chosen after the volume change.
  EXPECT_TRUE(panel.columns[0].rows[1].chosen);
  EXPECT_TRUE(panel.columns[1].rows[0].chosen);
  // The choices are kept as ordinary selection criteria, the audio by index and the text as
  // disabled, so re-applying them gives the same result.
  EXPECT_EQ(view->_selectedAudioTrackCriteria->type, "index");
  EXPECT_EQ(view->_selectedTextTrackCriteria->type, "disabled");
}

}  // namespace
