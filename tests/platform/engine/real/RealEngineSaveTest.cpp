// What the person gets from save: the copy of an HLS item the real engine writes, probed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "platform/engine/real/RealEngine.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/platform/engine/real/ffmpeg/MediaReadBack.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/SubtitleLinesMedia.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

class RealEngineSaveTest : public RealPlaybackFixture {
 protected:
  RealEngineSaveTest() : RealPlaybackFixture(Engine::Real) {}
  void SetUp() override {
    ASSERT_FALSE(lines.folder.empty()) << "the ffmpeg command could not make the media";
    server = std::make_unique<FolderHttpServer>(lines.folder);
    runtime->listen(tag, "onVideoLoad");
    runtime->listen(tag, "onVideoError");
  }
  const TestRuntime::Event* last(const std::string& name) const {
    const auto& events = runtime->events();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
  // Loads `src` (paused) and answers its onVideoLoad payload; null when it failed.
  const Value* load(const Value& src) {
    runtime->takeEvents();
    runtime->setProperty(tag, "paused", true);
    runtime->setProperty(tag, "src", src);
    EXPECT_TRUE(waitFor([&] { return last("onVideoLoad") || last("onVideoError"); }));
    const auto* loaded = last("onVideoLoad");
    return loaded ? &loaded->body : nullptr;
  }
  // Saves the element's item; the copy's path, empty when the save failed.
  std::string save() {
    const auto index = runtime->sendCommand("save", {tag, Value::object()});
    EXPECT_TRUE(index.has_value());
    if (!index) return {};
    EXPECT_TRUE(waitFor([&] {
      return runtime->promises().at(*index).state != TestRuntime::PromiseState::Pending;
    }, std::chrono::seconds(60)));
    const auto& outcome = runtime->promises().at(*index);
    EXPECT_EQ(outcome.state, TestRuntime::PromiseState::Resolved) << outcome.message;
    const std::string uri = outcome.result.value("uri", "");
    return uri.starts_with("file://") ? uri.substr(7) : uri;
  }

  const SubtitleLinesMedia& lines = SubtitleLinesMedia::shared();
  std::unique_ptr<FolderHttpServer> server;
  TemporaryHome home;
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = runtime->createView();
};

// The item's MPEG-TS clock starts at 1.4 s (the audio; the first picture at 1.48 s), its
// subtitle renditions' first cues with the audio: in the copy the cue still starts 0.08 s
// before the first picture, the copy lasts as long as the item (within a segment), and its
// tracks keep the languages and names the item described them with.
TEST_F(RealEngineSaveTest, TheCopyOfAnHlsItemKeepsItsTimingAndItsTracksDescriptions) {
  const Value src{{"uri", server->urlFor(lines.master)}, {"isNetwork", true}};
  runtime->setProperty(tag, "textTracks",
                       Value::array({Value{{"title", "Side"},
                                           {"language", "de"},
                                           {"type", "text/vtt"},
                                           {"uri", "file://" + lines.englishVtt}}}));
  const Value* loaded = load(src);
  ASSERT_NE(loaded, nullptr) << "the item did not load";
  const double duration = loaded->at("duration").get<double>();
  const std::string path = save();
  ASSERT_FALSE(path.empty());

  const auto copy = MediaReadBack::readWithTiming(path);
  ASSERT_TRUE(copy.opened) << path;
  EXPECT_NEAR(copy.duration, duration, 1.0) << "one segment";
  struct Described {
    std::string type, language, name;
    bool operator==(const Described&) const = default;
  };
  std::vector<Described> tracks;
  double firstPicture = -1;
  std::vector<std::vector<std::pair<double, double>>> cues;
  for (const auto& stream : copy.streams) {
    tracks.push_back({stream.type, stream.language, stream.name});
    if (stream.type == "video" && firstPicture < 0) firstPicture = stream.firstTime;
    if (stream.type == "subtitle") cues.push_back(stream.packets);
  }
  // In the order of the reader's streams, which is not the playlist's.
  auto order = [](const Described& a, const Described& b) {
    return std::tie(a.type, a.language) < std::tie(b.type, b.language);
  };
  std::sort(tracks.begin(), tracks.end(), order);
  const std::vector<Described> expected = {{"audio", "eng", "English"},
                                           {"audio", "fra", "French"},
                                           {"subtitle", "eng", "English"},
                                           {"subtitle", "fra", "French"},
                                           {"video", "und", ""}};
  EXPECT_EQ(tracks.size(), expected.size());
  for (std::size_t i = 0; i < std::min(tracks.size(), expected.size()); ++i) {
    EXPECT_EQ(tracks[i].type, expected[i].type) << i;
    EXPECT_EQ(tracks[i].language, expected[i].language) << i;
    EXPECT_EQ(tracks[i].name, expected[i].name) << i;
  }
  ASSERT_GE(firstPicture, 0);
  EXPECT_NEAR(firstPicture, 0.08, 0.041) << "the picture starts where the item showed it";
  ASSERT_EQ(cues.size(), 2U);
  std::printf("the copy lasts %.3f s (the item %.3f s), its picture starts at %.3f s, its cues at %.3f s\n",
              copy.duration, duration, firstPicture, cues[0].empty() ? -1 : cues[0][0].first);
  for (const auto& rendition : cues) {
    ASSERT_EQ(rendition.size(), 2U);
    // 0.08 s before the first picture, within a frame (25 frames a second).
    EXPECT_NEAR(rendition[0].first - firstPicture, -0.08, 0.041);
    EXPECT_NEAR(rendition[0].second, 1.9, 0.041);
    EXPECT_NEAR(rendition[1].first, 2.0, 0.041);
  }

  // Played again, the copy tells the script its tracks' languages and names.
  runtime->setProperty(tag, "textTracks", Value());
  const Value* again = load(Value{{"uri", "file://" + path}, {"isAsset", true}});
  ASSERT_NE(again, nullptr) << "the copy did not load";
  std::vector<std::string> languages;
  std::vector<std::string> titles;
  for (const char* kind : {"audioTracks", "textTracks"}) {
    for (const auto& track : again->at(kind)) {
      languages.push_back(track.at("language"));
      titles.push_back(track.at("title"));
    }
  }
  EXPECT_EQ(languages, (std::vector<std::string>{"en", "fr", "en", "fr"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"English", "French", "English", "French"}));
}

}  // namespace
