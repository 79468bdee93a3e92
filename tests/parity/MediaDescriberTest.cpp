/*
 * Runs the media describer on real media files and compares the entries it returns with what those
 * files hold. An entry gives duration, tracks, cues and metadata, or the failure met when playing.
 * Local files are described by path, while an HTTP server over the same folder supplies the
 * network cases. One entry is also loaded into the simulated engine, to show that the output works
 * as that engine's input.
 */
#include "tools/describe/MediaDescriber.h"

#include <gtest/gtest.h>

#include "platform/engine/sim/SimCatalog.h"
#include "tests/parity/ParityMedia.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/SimEngineFixture.h"

namespace {

class MediaDescriberTest : public SimEngineFixture {
 protected:
  const ParityMedia& media = ParityMedia::get();
};

// A file with two audio languages, an embedded subtitle, metadata and a keyframe a second.
TEST_F(MediaDescriberTest, DescribesTracksCuesMetadataAndKeyframes) {
  const Value entry = MediaDescriber::describe(media.path("clip.mkv"));
  // Duration is compared with a tolerance of 0.05 seconds, and the entry is printed on failure.
  EXPECT_NEAR(entry.at("duration").get<double>(), 3.0, 0.05) << entry.dump();
  EXPECT_EQ(entry.at("video"), Value::array({320.0, 240.0}));
  EXPECT_EQ(entry.at("audio"), Value::parse(R"([{"language": "en", "name": "English",
      "default": true}, {"language": "fr", "name": "French"}])"));
  ASSERT_EQ(entry.at("text").size(), 1U);
  EXPECT_EQ(entry.at("text")[0].at("name"), "English CC");
  EXPECT_EQ(entry.at("text")[0].at("cues").size(), 2U);
  // The MP4 (whose timeline starts at zero) gives the cues as written.
  EXPECT_EQ(MediaDescriber::describe(media.path("clip.mp4")).at("text"),
            Value::parse(R"([{"language": "en",
                "cues": [[0.5, 1.2, "Embedded one"], [1.8, 2.5, "Embedded two"]]}])"));
  EXPECT_EQ(entry.at("metadata").at("common/title"), "Parity clip");
  EXPECT_EQ(entry.at("metadata").at("common/artist"), "Kavri");
  EXPECT_EQ(entry.at("keyframeInterval"), 1.0);
  // The key is left out for this local file; the network test below expects it to be present and
  // false.
  EXPECT_FALSE(entry.contains("canPlayReverse"));
  // What it writes is a catalog the simulated engine takes.
  const std::string key = MediaDescriber::catalogKey(media.path("clip.mkv"));
  EXPECT_EQ(key, "file://" + media.path("clip.mkv"));
  ASSERT_EQ(SimCatalog::load(*engine, Value{{key, entry}}), std::nullopt);
  // One video, two audio and one subtitle track make four.
  EXPECT_EQ(engine->media(key)->tracks().size(), 4U);
}

TEST_F(MediaDescriberTest, DescribesTheCuesOfAWebVttFile) {
  const Value entry = MediaDescriber::describe(media.path("side-en.vtt"));
  // A bare subtitle file gives a text track with cues alone, without language or name.
  EXPECT_EQ(entry.at("text"),
            Value::parse(R"([{"cues": [[0.4, 1.0, "Side one"], [1.6, 2.4, "Side two"]]}])"));
}

// Media the real engine cannot play becomes the failure it reports; media cut short plays to
// where its data stops, then fails.
TEST_F(MediaDescriberTest, DescribesFailuresAsTheRealEngineReportsThem) {
  FolderHttpServer server(media.directory);
  // Each row names the key the failure must appear under. A file missing on disk and one missing
  // on the server must give the same code, and only the truncated file fails during playback
  // instead of at once.
  const struct {
    std::string location;
    const char* key;
    std::int64_t code;
  } cases[] = {
      {media.path("corrupt.mp4"), "fail", -11828},
      {media.path("missing.mp4"), "fail", -1100},
      {server.urlFor("absent.mp4"), "fail", -1100},
      {"ftp://127.0.0.1/clip.mp4", "fail", -1002},
      {media.path("truncated.mp4"), "failToPlayToEndAt", -11800},
  };
  for (const auto& c : cases) {
    const Value entry = MediaDescriber::describe(c.location);
    // Stops before the lookup below, which throws when the key is not there.
    ASSERT_TRUE(entry.contains(c.key)) << c.location << " " << entry.dump();
    EXPECT_EQ(entry.at(c.key).at("code"), c.code) << c.location;
  }
  const Value truncated = MediaDescriber::describe(media.path("truncated.mp4"));
  EXPECT_NEAR(truncated.at("duration").get<double>(), 3.0, 0.05);
  // The duration is still that of the full clip, about 3 seconds, so the failure time has to show
  // where the data ends.
  EXPECT_LT(truncated.at("failToPlayToEndAt").at("time").get<double>(), 2.5);
  EXPECT_FALSE(MediaDescriber::describe(media.path("clip.mp4")).contains("failToPlayToEndAt"));
}

TEST_F(MediaDescriberTest, NetworkMediaDoesNotPlayInReverse) {
  FolderHttpServer server(media.directory);
  const Value entry = MediaDescriber::describe(server.urlFor("hls/index.m3u8"));
  // The streamed playlist gets a wider tolerance than the local files, 0.1 seconds instead of
  // 0.05.
  EXPECT_NEAR(entry.at("duration").get<double>(), 3.0, 0.1) << entry.dump();
  EXPECT_EQ(entry.at("canPlayReverse"), false);
}

}  // namespace
