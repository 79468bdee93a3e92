/*
 * Plays simulated media through the video view on a clock that the test moves by hand, and
 * compares the event lines the script would hear. A case names its events, adds the media to the
 * engine, loads it as a source and advances the loop. Reading the events also empties the record,
 * so a second read in the same case sees just what came later. The helper methods shorten progress
 * reports, and a parameterized fixture repeats one check over several crops that leave nothing to
 * play.
 */
#include <gtest/gtest.h>

#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;

// Joins the two halves of a case: the engine finds the media by this string, so the source's `uri`
// must be the same one given to `add`.
constexpr const char* kMovie = "https://media.example.com/movie.mp4";

// Whole scenarios on the simulated engine, with the observer delivering every change: the
// script's events are compared in full, in order.
class RCTVideoPlaybackScenarioTest : public VideoViewFixture {
 protected:
  // An event not named here is missing from the compared list: the end case loads a source, yet
  // sees no load report because it did not ask for one.
  void listen(std::initializer_list<const char*> events) {
    for (const char* e : events) runtime->listen(tag, e);
  }
  // "onVideoProgress 1.25": the progress reports reduced to their position.
  std::vector<std::string> takeCompactEvents() {
    std::vector<std::string> lines;
    for (const auto& e : runtime->takeEvents()) {
      if (e.name == "onVideoProgress") {
        // The body's other fields are dropped. `dump` writes the number as JSON, so a whole second
        // reads "1.0", not "1".
        lines.push_back(e.name + " " + e.body["currentTime"].dump());
      } else {
        lines.push_back(line(e.name, e.body));
      }
    }
    return lines;
  }
};

TEST_F(RCTVideoPlaybackScenarioTest, LoadPlayAndProgress) {
  listen({"onVideoLoad", "onVideoProgress", "onVideoPlaybackStateChanged", "onVideoEnd"});
  engine->add(kMovie, SimMedia().duration(1).video(640, 360).audio("en"));
  loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}});
  // Reports come every 250 ms by default, so 600 ms yields 0.25 and 0.5 and stops short of 0.75.
  // The end is listened for too, so one sent early would break the comparison.
  loop.advance(600ms);
  EXPECT_EQ(takeCompactEvents(),
            (std::vector<std::string>{
                R"(onVideoLoad {"duration":1.0,"currentTime":0.0,"canPlayReverse":true,)"
                R"("canPlayFastForward":true,"canPlaySlowForward":true,"canPlaySlowReverse":true,)"
                R"("canStepBackward":true,"canStepForward":true,"naturalSize":{"width":640.0,)"
                R"("height":360.0,"orientation":"landscape"},"audioTracks":[{"index":0,)"
                R"("title":"","language":"en","selected":true}],"textTracks":[],"target":1})",
                R"(onVideoPlaybackStateChanged {"isPlaying":true,"isSeeking":false,"target":1})",
                "onVideoProgress 0.25", "onVideoProgress 0.5"}));
}

TEST_F(RCTVideoPlaybackScenarioTest, EndWithoutRepeatStopsProgressUntilASeek) {
  listen({"onVideoProgress", "onVideoEnd", "onVideoSeek"});
  engine->add(kMovie, SimMedia().duration(1).video(640, 360));
  loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}});
  loop.advance(1500ms);
  // The first advance has already carried the 1 s media past its end. These two further seconds
  // must add nothing, which shows that the periodic reports have stopped.
  loop.advance(2s);
  EXPECT_EQ(takeCompactEvents(),
            (std::vector<std::string>{"onVideoProgress 0.25", "onVideoProgress 0.5",
                                      "onVideoProgress 0.75", "onVideoProgress 1.0",
                                      R"(onVideoEnd {"target":1})"}));
  runtime->sendCommand("seekCmd", {tag, 0.5, 0});
  // Playing on from 0.5 for 300 ms reaches 0.8, so 0.75 is the one progress mark passed after the
  // seek.
  loop.advance(300ms);
  EXPECT_EQ(takeCompactEvents(), (std::vector<std::string>{
                                     R"(onVideoSeek {"currentTime":0.5,"seekTime":0.5,"target":1})",
                                     "onVideoProgress 0.75"}));
}

TEST_F(RCTVideoPlaybackScenarioTest, RepeatLoopsBackToTheCropStart) {
  listen({"onVideoProgress", "onVideoEnd"});
  engine->add(kMovie, SimMedia().duration(2).video(640, 360));
  runtime->setProperty(tag, "repeat", true);
  loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}, {"cropStart", 1000}});
  // The crop leaves 1 s of the 2 s media, so 2600 ms is two full passes and 0.6 s of a third. Each
  // finished pass gives 0.25 to 1.0, the end, then 0.0 from the jump back; the third gets as far
  // as 0.5.
  loop.advance(2600ms);
  // Progress is on the cropped timeline, and so is the end report: the window's end.
  EXPECT_EQ(takeCompactEvents(),
            (std::vector<std::string>{
                "onVideoProgress 0.25", "onVideoProgress 0.5", "onVideoProgress 0.75",
                "onVideoProgress 1.0", R"(onVideoEnd {"target":1})", "onVideoProgress 0.0",
                "onVideoProgress 0.25", "onVideoProgress 0.5", "onVideoProgress 0.75",
                "onVideoProgress 1.0", R"(onVideoEnd {"target":1})", "onVideoProgress 0.0",
                "onVideoProgress 0.25", "onVideoProgress 0.5"}));
}

// A window with nothing in it ends once: looping it would end again at once, forever.
struct EmptyWindow {
  // Becomes the suffix of the generated test's name, so it must be unique in the list and hold
  // only letters, digits or underscores.
  const char* name;
  // Crop keys in milliseconds, merged over the plain source.
  Value crop;
  // GoogleTest finds this by argument lookup and prints the crop in a failure message; otherwise
  // it would fall back to the raw bytes of the struct.
  friend void PrintTo(const EmptyWindow& w, std::ostream* os) { *os << w.crop.dump(); }
};

class RepeatOverAnEmptyWindow : public RCTVideoPlaybackScenarioTest,
                                public ::testing::WithParamInterface<EmptyWindow> {};

TEST_P(RepeatOverAnEmptyWindow, EndsOnce) {
  listen({"onVideoEnd"});
  engine->add(kMovie, SimMedia().duration(2).video(640, 360));
  runtime->setProperty(tag, "repeat", true);
  Value source{{"uri", kMovie}, {"isNetwork", true}};
  source.update(GetParam().crop);
  loadObserved(source);
  // Longer than the whole 2 s media, so a view that wrongly looped would have time to send a
  // second end.
  loop.advance(3s);
  EXPECT_EQ(takeEvents(), std::vector<std::string>{R"(onVideoEnd {"target":1})"});
}

// The media lasts 2000 ms. The first two windows are empty by their own numbers: 1000 to 1000, and
// 1500 back to 500. The others are empty only against the media: 2000 to 8000 looks 6 s long, but
// nothing is left to play after 2000.
INSTANTIATE_TEST_SUITE_P(
    Crops, RepeatOverAnEmptyWindow,
    ::testing::Values(
        EmptyWindow{"EndAtStart", Value{{"cropStart", 1000}, {"cropEnd", 1000}}},
        EmptyWindow{"EndBeforeStart", Value{{"cropStart", 1500}, {"cropEnd", 500}}},
        EmptyWindow{"StartPastTheEnd", Value{{"cropStart", 5000}}},
        EmptyWindow{"StartAtTheEndAndEndBeyond", Value{{"cropStart", 2000}, {"cropEnd", 8000}}},
        EmptyWindow{"StartPastTheEndAndEndBeyond", Value{{"cropStart", 5000}, {"cropEnd", 8000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RCTVideoPlaybackScenarioTest, StallThenResume) {
  listen({"onVideoBuffer", "onPlaybackStalled", "onPlaybackResume", "onPlaybackRateChange",
          "onVideoPlaybackStateChanged"});
  engine->add(kMovie, SimMedia().duration(30).video(640, 360));
  auto item = loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}});
  loop.advance(100ms);
  // Drops the reports of loading and starting, so that the comparison begins with the stall.
  takeEvents();
  engine->stall(item);
  loop.advance(1s);
  engine->resume(item);
  loop.runUntilIdle();
  // The engine's resume leaves the rate as it was, so `onPlaybackResume` is still owed. It comes
  // with the next change to a rate above zero: the pause reports 0.0 without it, and the unpause
  // reports 1.0 followed by it.
  runtime->sendCommand("setPlayerPauseStateCmd", {tag, true});
  loop.runUntilIdle();
  runtime->sendCommand("setPlayerPauseStateCmd", {tag, false});
  loop.runUntilIdle();
  EXPECT_EQ(
      takeEvents(),
      (std::vector<std::string>{
          R"(onVideoBuffer {"isBuffering":true,"target":1})",
          R"(onVideoBuffer {"isBuffering":false,"target":1})", R"(onPlaybackStalled {"target":1})",
          R"(onVideoBuffer {"isBuffering":true,"target":1})",
          R"(onVideoBuffer {"isBuffering":false,"target":1})",
          R"(onPlaybackRateChange {"playbackRate":0.0,"target":1})",
          R"(onVideoPlaybackStateChanged {"isPlaying":false,"isSeeking":false,"target":1})",
          R"(onPlaybackRateChange {"playbackRate":1.0,"target":1})",
          R"(onPlaybackResume {"playbackRate":1.0,"target":1})",
          R"(onVideoPlaybackStateChanged {"isPlaying":true,"isSeeking":false,"target":1})"}));
}

TEST_F(RCTVideoPlaybackScenarioTest, RateChangesReportedAsThePlayerSeesThem) {
  listen({"onPlaybackRateChange", "onVolumeChange"});
  engine->add(kMovie, SimMedia().duration(30).video(640, 360));
  loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}});
  loop.advance(100ms);
  takeEvents();
  runtime->setProperty(tag, "rate", 2.0);
  loop.advance(100ms);
  runtime->setProperty(tag, "rate", 0.5);
  loop.advance(200ms);
  runtime->setProperty(tag, "volume", 0.4);
  // The same volume again sends no second `onVolumeChange`, but the rate pair 1.0, 0.5 still
  // appears twice. The reported 0.4000000059604645 is 0.4 stored as a float and widened to a
  // double.
  runtime->setProperty(tag, "volume", 0.4);
  // 2.0 to 0.5 passes through 1.0; each volume change applies the modifiers, whose play
  // starts at 1.0 before the view's rate is set again.
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{R"(onPlaybackRateChange {"playbackRate":2.0,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":1.0,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":0.5,"target":1})",
                                      R"(onVolumeChange {"volume":0.4000000059604645,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":1.0,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":0.5,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":1.0,"target":1})",
                                      R"(onPlaybackRateChange {"playbackRate":0.5,"target":1})"}));
}

TEST_F(RCTVideoPlaybackScenarioTest, ProgressIntervalChangesAtOnceWhilePlaying) {
  listen({"onVideoProgress"});
  engine->add(kMovie, SimMedia().duration(30).video(640, 360));
  loadObserved(Value{{"uri", kMovie}, {"isNetwork", true}});
  loop.advance(600ms);
  runtime->setProperty(tag, "progressUpdateInterval", 1000);
  // The new interval counts from the position at the change, 0.6, and not from the last report at
  // 0.5. That gives 1.6 and 2.6, and playback stops at 2.7, before 3.6 is due.
  loop.advance(2100ms);
  EXPECT_EQ(takeCompactEvents(),
            (std::vector<std::string>{"onVideoProgress 0.25", "onVideoProgress 0.5",
                                      "onVideoProgress 1.6", "onVideoProgress 2.6"}));
}

}  // namespace
