/*
 * Checks that an HLS media playlist is read into its timing, segment list and completeness. The
 * texts vary line ends, blank lines and optional tags, and the expected totals follow from adding
 * up the EXTINF lengths. Texts without any segment, master playlists among them, must give no
 * value at all.
 */
#include "platform/engine/real/hls/HlsMediaPlaylist.h"

#include <gtest/gtest.h>

namespace {

// The seconds are the sum of the segments' lengths, 2.0 + 1.5 = 3.5 in the first case. Only
// EXT-X-ENDLIST makes a playlist complete; without it more segments may follow.
TEST(HlsMediaPlaylistTest, ReadsTheWindowOfALiveOrCompletePlaylist) {
  struct Case {
    const char* text;
    double target;
    double seconds;
    int segments;
    bool complete;
  };
  for (const auto& c : {
           Case{"#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\na.ts\n"
                "#EXTINF:1.5,\nb.ts\n",
                2, 3.5, 2, false},
           Case{"#EXTM3U\r\n#EXT-X-TARGETDURATION:1\r\n#EXTINF:1.000000,\r\na.ts\r\n"
                "#EXT-X-ENDLIST\r\n",
                1, 1, 1, true},
       }) {
    SCOPED_TRACE(c.text);
    auto playlist = HlsMediaPlaylist::parse(c.text);
    ASSERT_TRUE(playlist.has_value());
    EXPECT_EQ(playlist->targetDuration, c.target);
    EXPECT_DOUBLE_EQ(playlist->seconds, c.seconds);
    EXPECT_EQ(playlist->segments, c.segments);
    EXPECT_EQ(playlist->complete, c.complete);
  }
}

// A blank line between EXTINF and its URI is skipped, so lengths and URIs stay paired by index.
// The URIs are kept as written: "a.ts" is not resolved here.
TEST(HlsMediaPlaylistTest, ReadsTheFirstSequenceNumberAndEachSegmentsLengthAndURI) {
  auto playlist = HlsMediaPlaylist::parse(
      "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:7\n#EXTINF:2.0,\na.ts\n"
      "#EXTINF:1.5,\r\n\r\nhttp://127.0.0.2/b.ts\r\n");
  ASSERT_TRUE(playlist.has_value());
  EXPECT_EQ(playlist->mediaSequence, 7);
  EXPECT_EQ(playlist->durations, (std::vector<double>{2.0, 1.5}));
  EXPECT_EQ(playlist->uris, (std::vector<std::string>{"a.ts", "http://127.0.0.2/b.ts"}));
  // A playlist without EXT-X-MEDIA-SEQUENCE starts at 0.
  EXPECT_EQ(HlsMediaPlaylist::parse("#EXTM3U\n#EXTINF:1,\na.ts\n")->mediaSequence, 0);
}

// Where encodings join: the seconds before each EXT-X-DISCONTINUITY (one before the first
// segment joins nothing; two in a row are one join; DISCONTINUITY-SEQUENCE is another tag).
TEST(HlsMediaPlaylistTest, ReadsWhereEncodingsJoin) {
  auto playlist = HlsMediaPlaylist::parse(
      "#EXTM3U\n#EXT-X-DISCONTINUITY-SEQUENCE:3\n#EXT-X-DISCONTINUITY\n#EXTINF:2,\na.ts\n"
      "#EXTINF:1.5,\nb.ts\n#EXT-X-DISCONTINUITY\r\n#EXT-X-DISCONTINUITY\n#EXTINF:2,\nc.ts\n"
      "#EXT-X-DISCONTINUITY\n#EXTINF:2,\nd.ts\n");
  ASSERT_TRUE(playlist.has_value());
  // The first join comes after a.ts and b.ts, 2 + 1.5 = 3.5 s, and the second after c.ts, 3.5 + 2
  // = 5.5 s.
  EXPECT_EQ(playlist->discontinuities, (std::vector<double>{3.5, 5.5}));
}

// The header alone is not enough: the last text has #EXTM3U but no segment, and is refused like
// the others.
TEST(HlsMediaPlaylistTest, AMasterPlaylistOrOtherTextIsNotOne) {
  for (const char* text :
       {"", "WEBVTT\n", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", "#EXTM3U\n"}) {
    EXPECT_FALSE(HlsMediaPlaylist::parse(text).has_value()) << text;
  }
}

}  // namespace
