// Sources a hostile (or careless) server may give, played on the real engine: each fails the
// item at once, instead of the libraries taking the process's memory and the exit's time.
// (The memory and the time are measured by hand, see docs/reliability.md; nothing is timed
// here: without the limits the item never leaves the unknown status within the bound.)
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
