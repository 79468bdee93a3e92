// A live HLS stream (a media playlist without an end tag) served on 127.0.0.1, played by the
// real engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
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

// A live playlist that the test grows by one segment each time the reader has fetched it since
// the last growth, from three segments to all of them and then its end tag: the duration stays
// indefinite, the seekable range grows with the playlist, playback follows the new segments
// and the item ends at the end of the last one.
TEST_F(MpvLivePlaybackTest, PlaybackFollowsTheGrowingPlaylistAndEndsAtItsEndTag) {
  TemporaryHome folder;
  const std::string made = folder.path() + "/made.m3u8";
  // 8 s: the clip twice, in 1 s segments.
  ASSERT_EQ(runFfmpeg({"-stream_loop", "1", "-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c",
                       "copy", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
                       "-hls_segment_filename", folder.path() + "/live%d.ts", made}),
            0);
  // The playlist's head and its segments (an EXTINF line and a URI each).
  std::string head;
  std::vector<std::string> segments;
  std::vector<double> lengths;
  {
    std::ifstream file(made);
    std::string pending;
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("#EXTINF:", 0) == 0) {
        pending = line + "\n";
        lengths.push_back(std::stod(line.substr(8)));
      } else if (!line.empty() && line[0] != '#') {
        segments.push_back(pending + line + "\n");
      } else if (line != "#EXT-X-ENDLIST" && segments.empty() && pending.empty()) {
        head += line + "\n";
      }
    }
  }
  ASSERT_GE(segments.size(), 6U);
  const std::string playlist = folder.path() + "/live.m3u8";
  // Replaced in one step, so that the reader never sees half a playlist.
  auto publish = [&](std::size_t count, bool complete) {
    std::string text = head;
    for (std::size_t i = 0; i < count; ++i) text += segments[i];
    if (complete) text += "#EXT-X-ENDLIST\n";
    std::ofstream(playlist + ".new") << text;
    std::filesystem::rename(playlist + ".new", playlist);
  };
  auto secondsOf = [&](std::size_t count) {
    double seconds = 0;
    for (std::size_t i = 0; i < count; ++i) seconds += lengths[i];
    return seconds;
  };
  std::size_t published = 3;
  bool complete = false;
  publish(published, complete);

  FolderHttpServer server(folder.path());
  auto fetches = [&] {
    const auto requests = server.requests();
    return std::count_if(requests.begin(), requests.end(), [](const std::string& line) {
      return line.rfind("GET /live.m3u8 ", 0) == 0;
    });
  };
  auto item = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(server.urlFor("live.m3u8")));
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  recordNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_TRUE(CMTIME_IS_INDEFINITE(item->duration.get()));
  player->play();

  auto seekableEnd = [&] {
    const auto& ranges = item->seekableTimeRanges.get();
    return ranges.empty() ? 0.0 : CMTimeGetSeconds(CMTimeRangeGetEnd(ranges.back()));
  };
  // The seekable end seen while each count of segments was published.
  std::vector<double> ends(segments.size() + 1, 0.0);
  auto grown = fetches();
  ASSERT_TRUE(waitFor(
      [&] {
        ends[published] = std::max(ends[published], seekableEnd());
        if (!posted.empty()) return true;
        if (fetches() > grown && !complete) {
          // The reader has seen the playlist as it was: one more segment, or the end tag.
          grown = fetches();
          complete = published == segments.size();
          if (!complete) ++published;
          publish(published, complete);
        }
        return false;
      },
      std::chrono::seconds(90)));
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  EXPECT_TRUE(CMTIME_IS_INDEFINITE(item->duration.get()));
  // The range never reached past the playlist as it stood, grew with it, and the item ended at
  // the end of the last segment.
  for (std::size_t count = 3; count <= segments.size(); ++count) {
    EXPECT_LE(ends[count], secondsOf(count) + 0.25) << count;
  }
  EXPECT_GT(ends[segments.size()], secondsOf(4) - 0.25);
  EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), secondsOf(segments.size()), 0.25);
  EXPECT_NEAR(seekableEnd(), secondsOf(segments.size()), 0.25);
}

}  // namespace
