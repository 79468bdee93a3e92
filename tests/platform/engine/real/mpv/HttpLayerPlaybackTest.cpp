// The real engine plays HLS and progressive media through its HTTP layer, from two content
// servers (origins) on 127.0.0.1 and 127.0.0.2: which request heads reach which server, and
// what the item reports when the network fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/AVFoundation/AVPlayerItemAccessLog.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/net/HttpLayerLoad.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class HttpLayerPlaybackTest : public RealPlaybackFixture {
 protected:
  HttpLayerPlaybackTest() : RealPlaybackFixture(Engine::Real) {}

  void SetUp() override {
    NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
    // The clip as HLS: four 1 s segments, seg0.ts to seg3.ts, and the clip itself.
    ASSERT_EQ(
        runFfmpeg({"-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                   "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                   home.path() + "/seg%d.ts", home.path() + "/index.m3u8"}),
        0);
    a.setFile("clip.mp4", readFile(media.streamable));
  }
  void TearDown() override { NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }

  // The variant playlist with its segments from `firstOnB` on served by B.
  std::string variantWithSegmentsOnB(int firstOnB) {
    std::istringstream lines(readFile(home.path() + "/index.m3u8"));
    std::string out;
    std::string line;
    int segment = 0;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != '#') {
        if (segment++ >= firstOnB) line = b.urlFor(line);
      }
      out += line + "\n";
    }
    return out;
  }

  std::shared_ptr<AVPlayerItem> itemWithToken(const std::string& url) {
    AVURLAssetOptions options;
    options[AVURLAssetHTTPHeaderFieldsKey] = std::map<std::string, std::string>{
        {"X-Token", "secret"}, {"User-Agent", "KavriTest/1"}, {"Cookie", "given=1"}};
    return AVPlayerItem::playerItemWithAsset(
        AVURLAsset::URLAssetWithURL(*NSURL::URLWithString(url), options));
  }

  // Plays the item to its end or its failure.
  std::shared_ptr<AVPlayer> playToTheEnd(const std::shared_ptr<AVPlayerItem>& item) {
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    recordNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item);
    auto player = settledPlayer(item);
    player->play();
    EXPECT_TRUE(
        waitFor([&] { return !posted.empty() || item->status.get() == AVPlayerItemStatusFailed; }));
    return player;
  }

  TemporaryHome home;
  OriginHttpServer a{home.path(), "127.0.0.1"};
  OriginHttpServer b{home.path(), "127.0.0.2"};
};

// A master playlist, its variant and half the segments on A, the other half on B: the item
// plays to its end; the token and the script's Cookie field reach A only.
TEST_F(HttpLayerPlaybackTest, HlsFromTwoOriginsSendsTheHeaderFieldsToTheSourcesOnly) {
  a.setFile("master.m3u8",
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=320x240\nvariant.m3u8\n");
  a.setFile("variant.m3u8", variantWithSegmentsOnB(2));
  auto item = itemWithToken(a.urlFor("master.m3u8"));
  auto player = playToTheEnd(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});

  const auto toA = a.requests();
  ASSERT_FALSE(toA.empty());
  for (const auto& request : toA) {
    EXPECT_NE(request.head.find("\r\nX-Token: secret"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("\r\nCookie: given=1"), std::string::npos) << request.head;
  }
  const auto toB = b.requests();
  EXPECT_TRUE(std::any_of(toB.begin(), toB.end(),
                          [](const auto& request) { return request.path == "/seg3.ts"; }));
  for (const auto& request : toB) {
    EXPECT_EQ(request.head.find("secret"), std::string::npos) << request.head;
    EXPECT_EQ(request.head.find("given=1"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("\r\nUser-Agent: KavriTest/1"), std::string::npos) << request.head;
  }
}

// The server sets a cookie on the playlist and refuses segments without it: they carry it,
// beside the script's own Cookie field.
TEST_F(HttpLayerPlaybackTest, CookiesSetByThePlaylistGoWithTheSegments) {
  a.setRule("index.m3u8", OriginHttpServer::Rule::settingCookie("pass=ok; Path=/"));
  for (int i = 0; i < 4; ++i) {
    a.setRule("seg" + std::to_string(i) + ".ts", OriginHttpServer::Rule::needingCookie("pass=ok"));
  }
  auto item = itemWithToken(a.urlFor("index.m3u8"));
  auto player = playToTheEnd(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  for (const auto& request : a.requests()) {
    if (request.path.ends_with(".ts")) {
      EXPECT_NE(request.head.find("\r\nCookie: pass=ok; given=1"), std::string::npos)
          << request.head;
    }
  }
}

// A segment the server cannot give fails the item to play to its end, with the status in
// the reason: it is not skipped.
TEST_F(HttpLayerPlaybackTest, ASegmentThatCannotBeFetchedFailsTheItem) {
  a.setRule("seg2.ts", OriginHttpServer::Rule::answer(404));
  auto item = itemWithToken(a.urlFor("index.m3u8"));
  NSErrorPtr failure;
  NotificationCenter::defaultCenter().addObserver(
      this, AVPlayerItemFailedToPlayToEndTimeNotification, item,
      [&](const Notification& notification) {
        if (auto* error =
                notification.userInfoValue<NSErrorPtr>(AVPlayerItemFailedToPlayToEndTimeErrorKey)) {
          failure = *error;
        }
      });
  auto player = playToTheEnd(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemFailedToPlayToEndTimeNotification});
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->code, -1100);
  EXPECT_NE(failure->localizedFailureReason.value_or("").find("404"), std::string::npos);
}

// mpv reads ahead while the ready item waits to play, so a segment may fail before anyone
// listens for the failure to play to the end (the component starts listening once it has
// reported the load): the failure comes once the item plays, not at the moment it happened.
TEST_F(HttpLayerPlaybackTest, ASegmentThatFailsBeforePlaybackFailsTheItemOnceItPlays) {
  a.setRule("seg2.ts", OriginHttpServer::Rule::answer(404));
  auto item = itemWithToken(a.urlFor("index.m3u8"));
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  ASSERT_TRUE(waitFor([&] { return playbackOf(item).networkLoad()->failure() != nullptr; }));
  drainQueuedJobs();
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);

  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  recordNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item);
  player->play();
  EXPECT_TRUE(waitFor([&] { return !posted.empty(); }));
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemFailedToPlayToEndTimeNotification});
}

// The access log's observed bitrate is what the layer measured of the bytes it delivered.
TEST_F(HttpLayerPlaybackTest, TheAccessLogCarriesTheObservedBitrate) {
  auto item = itemWithToken(a.urlFor("clip.mp4"));
  auto player = playToTheEnd(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
  ASSERT_TRUE(waitFor([&] { return item->accessLog() != nullptr; }));
  const auto log = item->accessLog();
  ASSERT_FALSE(log->events().empty());
  EXPECT_GT(log->events().front().observedBitrate, 0);
}

// The access log's observed bitrate (what onVideoBandwidthUpdate reports) is what the layer
// measured of the bytes it received from a server pacing its answers at 400 kbit/s, 2 and
// 8 Mbit/s, for a progressive file and for HLS. The item reads ahead while it waits to play:
// once the server has sent everything, the entry that the start of playback logs covers the
// same bytes the server counted. However busy the machine, the layer's time for each answer
// holds the server's own (from reading the request to sending the last slice), so the
// layer never measures more than the server did; and it lies within the test's own watch
// (from before the item was made to after the entry came), so it never measures less than
// those bytes over that time, once for each request.
TEST_F(HttpLayerPlaybackTest, TheObservedBitrateIsWhatThePacingServerMeasured) {
  for (const std::uint64_t bitsPerSecond : {400'000ULL, 2'000'000ULL, 8'000'000ULL}) {
    for (const char* path : {"clip.mp4", "index.m3u8"}) {
      SCOPED_TRACE(std::string(path) + " at " + std::to_string(bitsPerSecond) + " bit/s");
      const auto watchStart = std::chrono::steady_clock::now();
      OriginHttpServer paced(home.path(), "127.0.0.1",
                             {std::chrono::milliseconds(0), bitsPerSecond / 8});
      paced.setFile("clip.mp4", readFile(media.streamable));
      auto item = itemWithToken(paced.urlFor(path));
      recordNotification(AVPlayerItemNewAccessLogEntryNotification, item);
      auto player = settledPlayer(item);
      ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << item->error()->description();
      // Read ahead whole: the file, or the last segment, sent.
      const std::string last = std::string(path) == "clip.mp4" ? "clip.mp4" : "seg3.ts";
      ASSERT_TRUE(waitFor([&] { return paced.bodiesSent(last) > 0; }));
      const auto load = playbackOf(item).networkLoad();
      ASSERT_TRUE(waitFor([&] { return load->bytesReceived() == paced.bytesSent(); }))
          << load->bytesReceived() << " bytes received of " << paced.bytesSent() << " sent";
      drainQueuedJobs();
      EXPECT_TRUE(posted.empty()) << "an entry before the item played";
      player->play();
      ASSERT_TRUE(waitFor([&] { return item->accessLog() != nullptr; }));
      const double observed = item->accessLog()->events().front().observedBitrate;
      const std::chrono::duration<double> watched = std::chrono::steady_clock::now() - watchStart;
      const double measured = paced.measuredBitrate();
      ASSERT_GT(measured, 0);
      EXPECT_LE(observed, measured);
      const auto requests = static_cast<double>(paced.requests().size());
      EXPECT_GE(observed, static_cast<double>(paced.bytesSent()) * 8 / (requests * watched.count()))
          << requests << " requests in " << watched.count() << " s";
      player->pause();
      posted.clear();
      NotificationCenter::defaultCenter().removeObserver(this);
    }
  }
}

// The script hears onVideoBandwidthUpdate for HLS as for a progressive file, as the item
// starts to play (the entry comes once the component listens to the access log).
TEST_F(HttpLayerPlaybackTest, TheScriptHearsTheBandwidthForHlsAndMp4) {
  for (const char* path : {"index.m3u8", "clip.mp4"}) {
    SCOPED_TRACE(path);
    auto runtime = TestRuntime::make();
    const ViewTag tag = runtime->createView();
    runtime->listen(tag, "onVideoBandwidthUpdate");
    runtime->listen(tag, "onVideoError");
    runtime->setProperty(tag, "src", Value{{"uri", a.urlFor(path)}, {"isNetwork", true}});
    auto heard = [&](const std::string& name) -> const TestRuntime::Event* {
      for (const auto& event : runtime->events()) {
        if (event.name == name) return &event;
      }
      return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return heard("onVideoBandwidthUpdate") || heard("onVideoError"); }));
    const auto* update = heard("onVideoBandwidthUpdate");
    ASSERT_NE(update, nullptr) << "no bandwidth update";
    EXPECT_GT(update->body.at("bitrate").get<double>(), 0);
    runtime->removeView(tag);
    drainQueuedJobs();
  }
}

}  // namespace
