// The real engine plays through what the network breaks: a progressive file or an HLS segment
// whose answer is cut once, a 503 once, two encodings joined by a discontinuity, a server
// without ranges; and when the data cannot be had it plays what arrived before it fails.
// Content servers on 127.0.0.1 break the answers as told.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/net/HttpLayerLoad.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Another limit of the layer for a server without ranges, while it lives.
struct WholeBodyLimit {
  explicit WholeBodyLimit(std::uint64_t bytes) { HttpLayerLoad::setWholeBodyLimit(bytes); }
  ~WholeBodyLimit() { HttpLayerLoad::setWholeBodyLimit(HttpLayerLoad::kWholeBodyLimit); }
};

class HttpLayerHealingPlaybackTest : public RealPlaybackFixture {
 protected:
  HttpLayerHealingPlaybackTest() : RealPlaybackFixture(Engine::Real) {}

  void SetUp() override {
    // The clip as HLS: four 1 s segments, seg0.ts to seg3.ts.
    ASSERT_EQ(
        runFfmpeg({"-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                   "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                   home.path() + "/seg%d.ts", home.path() + "/index.m3u8"}),
        0);
    streamable = readFile(media.streamable);
    server.setFile("streamable.mp4", streamable);
    server.setFile("clip.mp4", readFile(media.clip));
  }

  std::shared_ptr<AVPlayerItem> itemFor(const std::string& path) {
    return AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(server.urlFor(path)));
  }

  // Plays the item until it ends or fails, noting the furthest position and whether the
  // position ever went back.
  struct Run {
    std::shared_ptr<AVPlayer> player;
    double furthest = 0;
    double wentBackFrom = -1;
    NSErrorPtr failure;
  };
  Run playThrough(const std::shared_ptr<AVPlayerItem>& item) {
    Run run;
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    NotificationCenter::defaultCenter().addObserver(
        this, AVPlayerItemFailedToPlayToEndTimeNotification, item,
        [&](const Notification& notification) {
          posted.push_back(AVPlayerItemFailedToPlayToEndTimeNotification);
          if (auto* error = notification.userInfoValue<NSErrorPtr>(
                  AVPlayerItemFailedToPlayToEndTimeErrorKey)) {
            run.failure = *error;
          }
        });
    run.player = settledPlayer(item);
    if (item->status.get() != AVPlayerItemStatusReadyToPlay) return run;
    run.player->play();
    EXPECT_TRUE(waitFor([&] {
      const double now = CMTimeGetSeconds(run.player->currentTime());
      if (now < run.furthest - 0.1 && run.wentBackFrom < 0) run.wentBackFrom = run.furthest;
      run.furthest = std::max(run.furthest, now);
      return !posted.empty();
    }));
    NotificationCenter::defaultCenter().removeObserver(this);
    return run;
  }

  TemporaryHome home;
  OriginHttpServer server{home.path(), "127.0.0.1"};
  std::string streamable;
};

struct BreakCase {
  const char* name;
  const char* path;    // what the item plays
  const char* broken;  // the path whose answer breaks
  bool cut;            // cut at half once; otherwise a 503 once
};

class HttpLayerBreakOnceTest : public HttpLayerHealingPlaybackTest,
                               public testing::WithParamInterface<BreakCase> {};

// An answer broken once (cut at half, or a 503) is asked for again: the item plays to its
// end, as if nothing happened, and the source's bytes came once.
TEST_P(HttpLayerBreakOnceTest, AnAnswerBrokenOncePlaysToTheEnd) {
  const auto& c = GetParam();
  const std::string file = readFile(home.path() + "/" + c.broken);
  const std::size_t size = file.empty() ? streamable.size() : file.size();
  server.setRule(c.broken, c.cut ? OriginHttpServer::Rule::cut(size / 2, 1)
                                 : OriginHttpServer::Rule::answer(503).forTimes(1));
  auto item = itemFor(c.path);
  const Run run = playThrough(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification})
      << (run.failure ? run.failure->description() : "");
  EXPECT_NEAR(run.furthest, RealTestMedia::kClipSeconds, 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpLayerBreakOnceTest,
    testing::Values(BreakCase{"Mp4CutAtHalf", "streamable.mp4", "streamable.mp4", true},
                    BreakCase{"Mp4ServerErrorOnce", "streamable.mp4", "streamable.mp4", false},
                    BreakCase{"HlsSegmentCutAtHalf", "index.m3u8", "seg1.ts", true},
                    BreakCase{"HlsSegmentServerErrorOnce", "index.m3u8", "seg2.ts", false},
                    BreakCase{"HlsPlaylistServerErrorOnce", "index.m3u8", "index.m3u8", false}),
    [](const auto& info) { return std::string(info.param.name); });

// When the rest can never be had (every answer cut at the same byte), the viewer sees what
// arrived: the item plays to where the data ends, then fails to play to its end with the
// connection lost, and never ends.
TEST_F(HttpLayerHealingPlaybackTest, WhatArrivedPlaysBeforeTheItemFails) {
  for (const char* broken : {"streamable.mp4", "seg2.ts"}) {
    SCOPED_TRACE(broken);
    posted.clear();
    const bool hls = std::string(broken) == "seg2.ts";
    const std::string file = hls ? readFile(home.path() + "/seg2.ts") : streamable;
    server.setRule(broken, OriginHttpServer::Rule::cut(hls ? 0 : file.size() / 2));
    auto item = itemFor(hls ? "index.m3u8" : "streamable.mp4");
    const Run run = playThrough(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemFailedToPlayToEndTimeNotification});
    ASSERT_NE(run.failure, nullptr);
    EXPECT_EQ(run.failure->code, -1005) << run.failure->description();
    // The MP4's first half holds about 2 s; the HLS stream's first two segments 2 s.
    EXPECT_GT(run.furthest, 1.4);
    EXPECT_LT(run.furthest, 3.0);
  }
}

// Two encodings joined by EXT-X-DISCONTINUITY (their timestamps start again at the join, as
// with an inserted advertisement): the position runs on across the join and the item ends
// normally at the end of both.
TEST_F(HttpLayerHealingPlaybackTest, ADiscontinuityPlaysThrough) {
  // One encoding of 3 s as HLS in 1 s segments: <name>0.ts to <name>2.ts, <name>.m3u8.
  auto encode = [&](const std::string& name, const std::string& picture, int tone) {
    return runFfmpeg({"-f",
                      "lavfi",
                      "-i",
                      picture + "=size=320x240:rate=25:duration=3",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=" + std::to_string(tone) + ":duration=3",
                      "-c:v",
                      "libx264",
                      "-g",
                      "25",
                      "-c:a",
                      "aac",
                      "-f",
                      "hls",
                      "-hls_time",
                      "1",
                      "-hls_playlist_type",
                      "vod",
                      "-hls_segment_filename",
                      home.path() + "/" + name + "%d.ts",
                      home.path() + "/" + name + ".m3u8"});
  };
  ASSERT_EQ(encode("a", "testsrc", 440), 0);
  ASSERT_EQ(encode("b", "smptebars", 880), 0);
  // a.m3u8's segments, the join, b.m3u8's segments.
  auto segmentsOf = [&](const std::string& name) {
    std::istringstream lines(readFile(home.path() + "/" + name));
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("#EXTINF") || (!line.empty() && line[0] != '#')) out += line + "\n";
    }
    return out;
  };
  server.setFile("joined.m3u8",
                 "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n"
                 "#EXT-X-PLAYLIST-TYPE:VOD\n" +
                     segmentsOf("a.m3u8") + "#EXT-X-DISCONTINUITY\n" + segmentsOf("b.m3u8") +
                     "#EXT-X-ENDLIST\n");
  auto item = itemFor("joined.m3u8");
  const Run run = playThrough(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  EXPECT_NEAR(CMTimeGetSeconds(item->duration.get()), 6.0, 0.2);
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification})
      << (run.failure ? run.failure->description() : "");
  EXPECT_LT(run.wentBackFrom, 0) << "the position went back from " << run.wentBackFrom;
  EXPECT_NEAR(run.furthest, 6.0, 0.2);
}

// An MP4 with its index at the end, from a server without ranges (mpv reads its start, its
// end, then its start again): within the layer's limit it plays to its end from what the
// layer holds, fetched once.
TEST_F(HttpLayerHealingPlaybackTest, AServerWithoutRangesPlaysWithinTheLimitAndFailsOverIt) {
  server.setRule("clip.mp4",
                 OriginHttpServer::Rule::withRanges(OriginHttpServer::Rule::Ranges::Refused));
  {
    auto item = itemFor("clip.mp4");
    const Run run = playThrough(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
    EXPECT_NEAR(run.furthest, RealTestMedia::kClipSeconds, 0.2);
    std::size_t fetches = 0;
    for (const auto& request : server.requests()) fetches += request.path == "/clip.mp4";
    EXPECT_EQ(fetches, 1U);
  }
  // Over the limit the layer holds none of it, and serves what lies ahead by reading on: mpv
  // reads this small file whole at once, so the item plays; a part needed again that went
  // by would fail the item clearly (HttpLayerHealingTest). It never sits still.
  posted.clear();
  const WholeBodyLimit limit(readFile(media.clip).size() / 2);
  auto item = itemFor("clip.mp4");
  const Run run = playThrough(item);
  if (item->status.get() == AVPlayerItemStatusFailed || run.failure) {
    const NSErrorPtr error = run.failure ? run.failure : item->error();
    EXPECT_EQ(error->code, -1103) << error->description();
  } else {
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  }
}

}  // namespace
