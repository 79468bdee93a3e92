/*
 * Plays a clip served over HTTP on this machine through the real engine and checks what the player
 * reports and what the server was asked for. Each test starts its own server, builds an item that
 * carries a header field, a User-Agent and a cookie, and lets a player load it. The results are
 * then read from three places: the item's and player's observable state, the server's record of
 * requests, and properties of the mpv core.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/Foundation/NSHTTPCookie.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace {

class MpvNetworkPlaybackTest : public RealPlaybackFixture {
 protected:
  std::shared_ptr<AVPlayerItem> networkItem(const std::string& url) {
    AVURLAssetOptions options;
    options[AVURLAssetHTTPHeaderFieldsKey] =
        std::map<std::string, std::string>{{"X-Token", "abc"}, {"User-Agent", "KavriTest/1"}};
    options[AVURLAssetHTTPCookiesKey] =
        std::vector<NSHTTPCookie>{NSHTTPCookie{"session", "s1", "127.0.0.1", "/", false}};
    // A URL that does not parse records a failure here but does not stop the test. The file URL
    // below keeps the empty optional from being dereferenced.
    auto parsed = NSURL::URLWithString(url);
    EXPECT_TRUE(parsed.has_value());
    return AVPlayerItem::playerItemWithAsset(
        AVURLAsset::URLAssetWithURL(parsed.value_or(NSURL::fileURLWithPath("/")), options));
  }

  // True when at least one request has exactly this header line. The line breaks around it rule
  // out partial matches: "X-Token: abc" is not found in "X-Token: abcd". The second form covers a
  // header that is the last text of the recorded request.
  static bool sawHeader(const LocalHttpServer& server, const std::string& line) {
    auto requests = server.requests();
    return std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
      return request.find("\r\n" + line + "\r\n") != std::string::npos ||
             request.ends_with("\r\n" + line);
    });
  }
};

// The server sends a third of the file and then holds: playback runs dry, the player waits,
// and goes on to the end once the rest arrives.
TEST_F(MpvNetworkPlaybackTest, ARunDryCacheMakesThePlayerWaitUntilTheDataComes) {
  // Opened at its end, so tellg() gives the file's size.
  std::ifstream file(media.streamable, std::ios::binary | std::ios::ate);
  LocalHttpServer server(media.streamable, static_cast<std::size_t>(file.tellg()) / 3);
  auto item = networkItem(server.urlFor("clip.mp4"));
  // Both are recorded before play(), so neither can be missed, and `posted` keeps their order.
  recordNotification(AVPlayerItemPlaybackStalledNotification, item);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  auto player = AVPlayer::playerWithPlayerItem(item);
  player->play();

  // Waits for any outcome, so a failed load is reported by the next line instead of running into
  // the timeout.
  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  ASSERT_TRUE(waitFor([&] {
    return player->timeControlStatus.get() == AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate;
  }));
  EXPECT_TRUE(item->playbackBufferEmpty.get());
  EXPECT_FALSE(item->playbackLikelyToKeepUp.get());
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemPlaybackStalledNotification});
  EXPECT_LT(CMTimeGetSeconds(player->currentTime()), RealTestMedia::kClipSeconds);

  // Only now may the rest be sent: the checks above need the cache to be still dry.
  server.release();
  ASSERT_TRUE(waitFor([&] { return posted.size() == 2; }));
  EXPECT_EQ(posted, (std::vector<std::string>{AVPlayerItemPlaybackStalledNotification,
                                              AVPlayerItemDidPlayToEndTimeNotification}));
  EXPECT_FALSE(item->playbackBufferEmpty.get());
  ASSERT_FALSE(item->loadedTimeRanges.get().empty());
  EXPECT_NE(item->accessLog(), nullptr);
}

TEST_F(MpvNetworkPlaybackTest, RequestsCarryTheSourceHeadersAndItsCookies) {
  LocalHttpServer server(media.streamable);
  auto item = networkItem(server.urlFor("clip.mp4"));
  auto player = settledPlayer(item);
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);

  EXPECT_TRUE(sawHeader(server, "X-Token: abc"));
  EXPECT_TRUE(sawHeader(server, "User-Agent: KavriTest/1"));
  EXPECT_TRUE(sawHeader(server, "Cookie: session=s1"));
}

// mpv does not play backwards from its network cache: the item says so, and a negative rate
// holds the picture where it is.
TEST_F(MpvNetworkPlaybackTest, ANetworkItemCannotPlayInReverse) {
  LocalHttpServer server(media.streamable);
  auto item = networkItem(server.urlFor("clip.mp4"));
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_FALSE(item->canPlayReverse.get());
  EXPECT_FALSE(item->canPlayFastReverse.get());
  EXPECT_FALSE(item->canPlaySlowReverse.get());

  player->setRate(-1.0F);
  drainQueuedJobs();
  // Paused with the direction still forward: the negative rate neither reversed mpv nor left it
  // playing forwards.
  EXPECT_TRUE(waitFor([&] { return playbackOf(item).engineProperty("pause") == "yes"; }));
  EXPECT_EQ(playbackOf(item).engineProperty("play-dir"), "forward");
}

// mpv reads through the HTTP layer: a redirect to another host is followed, and the request
// there carries the User-Agent but not the source's other header fields or its cookies.
TEST_F(MpvNetworkPlaybackTest, RedirectsToAnotherHostAreFollowedWithoutTheHeaderFields) {
  LocalHttpServer server(media.streamable);
  // One server under two host names, so its record holds the requests from both sides of the
  // redirect.
  server.redirect("moved.mp4", server.urlFor("clip.mp4", "localhost"));
  auto item = networkItem(server.urlFor("moved.mp4"));
  auto player = settledPlayer(item);
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  const auto requests = server.requests();
  // Without any request the loop below would pass having checked nothing.
  ASSERT_FALSE(requests.empty());
  for (const auto& head : requests) {
    if (head.starts_with("GET /moved.mp4 ")) {
      EXPECT_NE(head.find("\r\nX-Token: abc"), std::string::npos) << head;
      EXPECT_NE(head.find("\r\nCookie: session=s1"), std::string::npos) << head;
    } else {
      EXPECT_TRUE(head.starts_with("GET /clip.mp4 ")) << head;
      EXPECT_NE(head.find("\r\nHost: localhost:"), std::string::npos) << head;
      EXPECT_NE(head.find("\r\nUser-Agent: KavriTest/1"), std::string::npos) << head;
      // The bare name is sought, so the field is caught whatever its value.
      EXPECT_EQ(head.find("X-Token"), std::string::npos) << head;
      EXPECT_EQ(head.find("session=s1"), std::string::npos) << head;
    }
  }
  // mpv never spoke to the server itself.
  EXPECT_EQ(playbackOf(item).engineProperty("path").value_or("").find(server.urlFor("")),
            std::string::npos);
}

}  // namespace
