// Sources a hostile (or careless) server may give, played on the real engine: each fails the
// item at once, instead of the libraries taking the process's memory and the exit's time.
// (The memory and the time are measured by hand, see docs/reliability.md; nothing is timed
// here: without the limits the item never leaves the unknown status within the bound.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/TemporaryHome.h"

namespace {

class HostileSourceTest : public RealPlaybackFixture {};

// 256 MiB of zeros, gzip'd to a quarter of a megabyte and served as "video.mp4" (no
// Content-Encoding): FFmpeg's game-music reader took such a body whole and inflated it.
TEST_F(HostileSourceTest, AGzipBodyIsNoMediaAndFailsTheItemAtOnce) {
  TemporaryHome home;
  const std::string bomb = home.path() + "/bomb.gz";
  ASSERT_EQ(std::system(("head -c 268435456 /dev/zero | gzip -1 > '" + bomb + "'").c_str()), 0);
  LocalHttpServer server(bomb);
  auto item = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(server.urlFor("video.mp4")));
  auto player = AVPlayer::playerWithPlayerItem(item);
  player->play();
  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_TRUE(item->error());
  EXPECT_EQ(item->error()->domain, "AVFoundationErrorDomain");
}

// Assets as the component loads them, probed by the real engine's FFmpeg reading.
class HostileAssetTest : public RealPlaybackFixture {
 protected:
  HostileAssetTest() : RealPlaybackFixture(Engine::Real) {}

  // The error of loading the asset at `url`, null when it loaded.
  NSErrorPtr loadError(const NSURL& url) {
    auto asset = AVURLAsset::URLAssetWithURL(url);
    bool done = false;
    NSErrorPtr failure;
    asset->loadValuesAsynchronously([&](NSErrorPtr error) {
      failure = error;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    if (!failure) {
      EXPECT_FALSE(asset->tracksWithMediaType(AVMediaTypeText).empty());
    }
    return failure;
  }
};

// FFmpeg's text readers take a file whole into memory, every cue a packet: a sideloaded text
// file over the player's 16 MiB fails to load, naming the limit.
TEST_F(HostileAssetTest, ATextFileOverTheLimitFailsToLoadNamingIt) {
  TemporaryHome home;
  const std::string large = home.path() + "/large.vtt";
  {
    std::ofstream out(large, std::ios::binary);
    out << "WEBVTT\n\n";
    const std::string cue = "00:00:01.000 --> 00:00:02.000\nA line of a file without end\n\n";
    for (std::size_t written = 0; written < (std::size_t{17} << 20); written += cue.size()) {
      out << cue;
    }
  }
  LocalHttpServer largeServer(large);
  LocalHttpServer smallServer(media.sideloadedVtt);
  struct Case {
    const char* name;
    NSURL url;
    bool fails;
  } cases[] = {
      {"over the limit, from a server", *NSURL::URLWithString(largeServer.urlFor("large.vtt")),
       true},
      {"over the limit, a file", NSURL::fileURLWithPath(large), true},
      {"a subtitle file, from a server", *NSURL::URLWithString(smallServer.urlFor("side.vtt")),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NSErrorPtr error = loadError(c.url);
    ASSERT_EQ(bool(error), c.fails);
    if (!error) continue;
    EXPECT_EQ(error->domain, "NSURLErrorDomain");
    EXPECT_EQ(error->code, -1103);
    EXPECT_EQ(error->localizedFailureReason.value_or(""),
              "The subtitle file is larger than the 16 MiB the player reads.");
  }
}

// The gzip body again, from a server: FFmpeg takes it for a format off the player's list, which
// is said as such (not as a lost connection).
TEST_F(HostileAssetTest, AGzipBodyIsAFormatThePlayerDoesNotPlay) {
  TemporaryHome home;
  const std::string bomb = home.path() + "/bomb.gz";
  ASSERT_EQ(std::system(("head -c 268435456 /dev/zero | gzip -1 > '" + bomb + "'").c_str()), 0);
  LocalHttpServer server(bomb);
  const NSErrorPtr error = loadError(*NSURL::URLWithString(server.urlFor("video.mp4")));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "AVFoundationErrorDomain");
  EXPECT_EQ(error->localizedFailureReason.value_or(""), "This media format is not supported.");
}

}  // namespace
