// A live HLS stream (a media playlist without an end tag) served on 127.0.0.1, played by the
// real engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"

namespace {

class MpvLivePlaybackTest : public RealPlaybackFixture {
 protected:
  MpvLivePlaybackTest() : RealPlaybackFixture(Engine::Real) {}
};

// A seek far beyond the window lands within it, at its edge, not where nothing can play.
TEST_F(MpvLivePlaybackTest, ASeekBeyondTheWindowLandsAtTheLiveEdge) {
  TemporaryHome folder;
  const std::string playlist = folder.path() + "/live.m3u8";
  ASSERT_EQ(
      runFfmpeg({"-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                 "-hls_time", "1", "-hls_list_size", "0", "-hls_flags", "omit_endlist", playlist}),
      0);
  FolderHttpServer server(folder.path());
  auto item = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(server.urlFor("live.m3u8")));
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_TRUE(CMTIME_IS_INDEFINITE(item->duration.get()));
  ASSERT_TRUE(waitFor([&] { return !item->seekableTimeRanges.get().empty(); }));

  bool landed = false;
  player->seekToTime(CMTimeMake(600, 1), kCMTimeZero, kCMTimeZero,
                     [&](bool finished) { landed = finished; });
  const double edge = CMTimeGetSeconds(CMTimeRangeGetEnd(item->seekableTimeRanges.get().back()));
  EXPECT_LE(CMTimeGetSeconds(player->currentTime()), edge + 0.001);
  ASSERT_TRUE(waitFor([&] { return landed; }));
  EXPECT_LE(CMTimeGetSeconds(player->currentTime()), RealTestMedia::kClipSeconds);
}

}  // namespace
