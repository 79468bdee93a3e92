// What a person sees of the subtitles: the picture the real engine draws, read back from a
// bitmap, against what the script chose (selectedTextTrack, subtitleStyle).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "platform/engine/real/RealEngine.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/SubtitleLinesMedia.h"
#include "tests/support/SubtitlePicture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

class RealEngineSubtitlePictureTest : public RealPlaybackFixture {
 protected:
  RealEngineSubtitlePictureTest() : RealPlaybackFixture(Engine::Real) {
    RealEngine::install(RealEngineSettings{.window = true, .audio = false, .untimed = true});
  }
  void SetUp() override {
    ASSERT_FALSE(media.folder.empty()) << "the ffmpeg command could not make the media";
    server = std::make_unique<FolderHttpServer>(media.folder);
  }

  // A new element (the previous one leaves the screen) with `props` and `src` set in that order,
  // paused.
  void show(const Value& src, const Value& props) {
    if (tag) runtime->removeView(tag);
    drainQueuedJobs();
    tag = runtime->createView();
    runtime->listen(tag, "onVideoLoad");
    runtime->listen(tag, "onVideoError");
    runtime->listen(tag, "onTextTrackDataChanged");
    for (const auto& [name, value] : props.items()) runtime->setProperty(tag, name, value);
    runtime->setProperty(tag, "paused", true);
    runtime->setProperty(tag, "src", src);
  }
  std::shared_ptr<AVPlayerItem> item() const {
    auto video = runtime->viewAs<RCTVideo>(tag);
    return video ? video->_playerItem : nullptr;
  }
  MpvPlayback* playback() const {
    auto current = item();
    return current ? dynamic_cast<MpvPlayback*>(current->playback()) : nullptr;
  }
  // Draws the element's picture into the reader; false while the engine has none to draw.
  bool draw() {
    auto* engine = playback();
    picture.clear();
    return engine && engine->drawPicture(picture.context(), CGRectMake(0, 0, 640, 480),
                                         MediaPlayback::PictureOptions{});
  }
  bool loaded() const {
    for (const auto& event : runtime->events()) {
      if (event.tag == tag && (event.name == "onVideoLoad" || event.name == "onVideoError")) {
        return true;
      }
    }
    return false;
  }
  // The last subtitle text the script heard from the element.
  std::string heard() const {
    std::string text;
    for (const auto& event : runtime->events()) {
      if (event.tag == tag && event.name == "onTextTrackDataChanged") {
        text = event.body.at("subtitleTracks").get<std::string>();
      }
    }
    return text;
  }
  // Whether the script hears `text` in time, the picture drawn meanwhile as a screen would
  // (mpv takes up the text of a paused item's new subtitles as it draws the picture).
  bool hears(const std::string& text) {
    return waitFor([&] {
      draw();
      return heard() == text;
    });
  }
  // Reads every picture drawn until one shows `line` ("english", "french", "none"); false
  // when none did in time, or when a picture showed a line outside `allowed` (`line` and
  // "none" are always allowed).
  bool showsAfterAll(const std::string& line, std::vector<std::string> allowed = {}) {
    allowed.push_back(line);
    allowed.push_back("none");
    std::string wrong;
    const bool shown = waitFor([&] {
      if (!draw()) return false;
      const std::string drawn = picture.line();
      if (std::find(allowed.begin(), allowed.end(), drawn) == allowed.end()) wrong = drawn;
      return drawn == line || !wrong.empty();
    });
    EXPECT_EQ(wrong, "") << "a picture showed the " << wrong << " line on the way to " << line;
    EXPECT_TRUE(shown) << "no picture showed the " << line << " line; mpv shows subtitle "
                       << (playback() ? playback()->engineProperty("sid").value_or("?") : "-")
                       << ", the script heard \"" << heard() << "\"";
    return shown && wrong.empty();
  }
  // The line of the first picture the engine draws for the element's item ("no picture"
  // when none came in time).
  std::string firstLine() {
    std::string line = "no picture";
    waitFor([&] {
      if (!draw()) return false;
      line = picture.line();
      return true;
    });
    return line;
  }
  // Draws the picture after every job queued so far has run, `turns` times over; the lines
  // drawn.
  std::vector<std::string> linesOverTurns(int turns) {
    std::vector<std::string> lines;
    for (int i = 0; i < turns; ++i) {
      drainQueuedJobs();
      if (draw()) lines.push_back(picture.line());
    }
    return lines;
  }

  static Value language(const std::string& code) {
    return Value{{"type", "language"}, {"value", code}};
  }
  Value hlsSource() const {
    return Value{{"uri", server->urlFor(media.master)}, {"isNetwork", true}};
  }
  Value fileSource() const { return Value{{"uri", "file://" + media.picture}, {"isAsset", true}}; }
  Value sideloadedTracks() const {
    return Value::array(
        {Value{{"title", "English"}, {"language", "en"}, {"type", "text/vtt"},
               {"uri", "file://" + media.englishVtt}},
         Value{{"title", "French"}, {"language", "fr"}, {"type", "text/vtt"},
               {"uri", "file://" + media.frenchVtt}}});
  }

  const SubtitleLinesMedia& media = SubtitleLinesMedia::shared();
  std::unique_ptr<FolderHttpServer> server;
  TemporaryHome home;
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = 0;
  SubtitlePicture picture{640, 480};
};

// The line drawn is the selected one from the first picture on (the engine holds the picture
// until the element's choice reaches the item) and after every change of selectedTextTrack,
// launch after launch (mpv numbers the renditions' tracks as it finishes
// adding them, in no set order), and it is the text the script heard.
struct SelectionCase {
  const char* name;
  bool renditions;
  int launches;
};

class SubtitleSelectionPictureTest : public RealEngineSubtitlePictureTest,
                                     public testing::WithParamInterface<SelectionCase> {};

TEST_P(SubtitleSelectionPictureTest, TheDrawnLineIsTheSelectedOne) {
  const auto& c = GetParam();
  const Value src = c.renditions ? hlsSource() : fileSource();
  const std::map<std::string, std::string> lineOf = {{"en", "english"}, {"fr", "french"}};
  const std::map<std::string, std::string> textOf = {{"en", SubtitleLinesMedia::kEnglishLine},
                                                     {"fr", SubtitleLinesMedia::kFrenchLine}};
  for (int launch = 0; launch < c.launches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1));
    const std::string first = launch % 2 ? "fr" : "en";
    const std::string other = launch % 2 ? "en" : "fr";
    Value props{{"selectedTextTrack", language(first)}};
    if (!c.renditions) props["textTracks"] = sideloadedTracks();
    show(src, props);
    // The first picture already shows the chosen line (the item pauses where its cue is).
    EXPECT_EQ(firstLine(), lineOf.at(first));
    ASSERT_TRUE(showsAfterAll(lineOf.at(first)));
    EXPECT_TRUE(hears(textOf.at(first)));
    ASSERT_TRUE(waitFor([&] { return loaded(); }));
    runtime->setProperty(tag, "selectedTextTrack", language(other));
    ASSERT_TRUE(showsAfterAll(lineOf.at(other), {lineOf.at(first)}));
    EXPECT_TRUE(hears(textOf.at(other)));
    runtime->setProperty(tag, "selectedTextTrack", Value{{"type", "disabled"}});
    ASSERT_TRUE(showsAfterAll("none", {lineOf.at(other)}));
    runtime->setProperty(tag, "selectedTextTrack", Value{{"type", "index"}, {"value", "0"}});
    ASSERT_TRUE(showsAfterAll("english"));
    EXPECT_TRUE(hears(textOf.at("en")));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SubtitleSelectionPictureTest,
                         testing::Values(SelectionCase{"HlsRenditions", true, 10},
                                         SelectionCase{"Sideloaded", false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// subtitleStyle opacity 0 hides the engine's own subtitles from the next item on, while the
// text still reaches the script (which draws it itself); another opacity leaves them drawn.
class SubtitleOpacityPictureTest : public RealEngineSubtitlePictureTest,
                                   public testing::WithParamInterface<SelectionCase> {};

TEST_P(SubtitleOpacityPictureTest, OpacityZeroHidesTheDrawnLineFromTheNextItemOn) {
  const auto& c = GetParam();
  const Value src = c.renditions ? hlsSource() : fileSource();
  Value props{{"selectedTextTrack", language("en")}, {"subtitleStyle", Value{{"opacity", 0}}}};
  if (!c.renditions) props["textTracks"] = sideloadedTracks();
  show(src, props);
  ASSERT_TRUE(hears(SubtitleLinesMedia::kEnglishLine));
  // The script may hear a rendition's line before mpv has taken its choice, whose picture
  // waits for it.
  ASSERT_TRUE(waitFor([&] { return draw(); }));
  EXPECT_EQ(linesOverTurns(5), std::vector<std::string>(5, "none"));
  // A new style changes nothing on the item playing.
  runtime->setProperty(tag, "subtitleStyle", Value{{"opacity", 0.5}});
  runtime->setProperty(tag, "selectedTextTrack", language("fr"));
  ASSERT_TRUE(hears(SubtitleLinesMedia::kFrenchLine));
  ASSERT_TRUE(waitFor([&] { return draw(); }));
  EXPECT_EQ(linesOverTurns(5), std::vector<std::string>(5, "none"));
  // The next item draws its subtitles again.
  runtime->setProperty(tag, "src", src);
  EXPECT_TRUE(showsAfterAll("french"));
}

INSTANTIATE_TEST_SUITE_P(Sources, SubtitleOpacityPictureTest,
                         testing::Values(SelectionCase{"HlsRenditions", true, 1},
                                         SelectionCase{"Sideloaded", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
