/*
 * Checks that an HLS master playlist is read into renditions and variants, with references made
 * absolute against the playlist's own address. One long text mixes well-formed entries with
 * entries that must be dropped, and the assertions then follow what is left in file order. The
 * other tests cover texts that are not master playlists and the resolving of references by itself.
 */
#include "platform/engine/real/hls/HlsMasterPlaylist.h"

#include <gtest/gtest.h>

namespace {

using Rendition = HlsMasterPlaylist::Rendition;

TEST(HlsMasterPlaylistTest, ReadsRenditionsAndVariantsInOrderWithAbsoluteURIs) {
  // The text mixes a byte order mark, CRLF and LF line ends, and two incomplete entries: an audio
  // rendition without NAME and a variant without BANDWIDTH.
  const std::string text =
      "\xEF\xBB\xBF#EXTM3U\r\n"
      "#EXT-X-VERSION:4\r\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English, stereo\",LANGUAGE=\"en\","
      "DEFAULT=YES,AUTOSELECT=YES,URI=\"audio/en.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"Deutsch\",LANGUAGE=\"de\",FORCED=YES,"
      "URI=\"/subs/de.m3u8?t=1\"\n"
      "#EXT-X-MEDIA:TYPE=CLOSED-CAPTIONS,GROUP-ID=\"cc\",NAME=\"CC1\",INSTREAM-ID=\"CC1\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",URI=\"nameless.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=320x240,AUDIO=\"aud\"\n"
      "high.m3u8\n"
      "#EXT-X-STREAM-INF:RESOLUTION=1x1\n"
      "nobandwidth.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=200000\n"
      "https://cdn.example/low.m3u8\n";
  auto playlist = HlsMasterPlaylist::parse(text, "http://127.0.0.1:8000/show/master.m3u8");
  ASSERT_TRUE(playlist.has_value());

  // Four EXT-X-MEDIA tags give three renditions, because the one without a name is dropped.
  ASSERT_EQ(playlist->renditions.size(), 3U);
  const auto& audio = playlist->renditions[0];
  EXPECT_EQ(audio.type, Rendition::Type::Audio);
  EXPECT_EQ(audio.groupID, "aud");
  // The comma stands inside quotes, so it belongs to the value and does not start the next
  // attribute.
  EXPECT_EQ(audio.name, "English, stereo");
  EXPECT_EQ(audio.language, "en");
  EXPECT_EQ(audio.uri, "http://127.0.0.1:8000/show/audio/en.m3u8");
  EXPECT_TRUE(audio.isDefault);
  EXPECT_TRUE(audio.autoselect);
  EXPECT_FALSE(audio.forced);
  const auto& subtitles = playlist->renditions[1];
  EXPECT_EQ(subtitles.type, Rendition::Type::Subtitles);
  // A reference that starts with a slash replaces the whole path of the base, /show/ included, and
  // keeps its own query.
  EXPECT_EQ(subtitles.uri, "http://127.0.0.1:8000/subs/de.m3u8?t=1");
  EXPECT_TRUE(subtitles.forced);
  // An attribute that is not written reads as false.
  EXPECT_FALSE(subtitles.isDefault);
  const auto& captions = playlist->renditions[2];
  EXPECT_EQ(captions.type, Rendition::Type::ClosedCaptions);
  // Closed captions travel inside the video stream, so this rendition has no URI, which must stay
  // distinct from an empty one.
  EXPECT_FALSE(captions.uri.has_value());

  // Three EXT-X-STREAM-INF tags give two variants, in file order and not sorted by bandwidth:
  // 500000 stays before 200000. The dropped variant's URI line must not attach to a neighbour.
  ASSERT_EQ(playlist->variants.size(), 2U);
  EXPECT_EQ(playlist->variants[0].bandwidth, 500000);
  EXPECT_EQ(playlist->variants[0].width, 320);
  EXPECT_EQ(playlist->variants[0].height, 240);
  EXPECT_EQ(playlist->variants[0].uri, "http://127.0.0.1:8000/show/high.m3u8");
  EXPECT_EQ(playlist->variants[1].bandwidth, 200000);
  EXPECT_EQ(playlist->variants[1].uri, "https://cdn.example/low.m3u8");
}

// The three texts are an empty one, one with a variant tag but no #EXTM3U on its first line, and a
// media playlist, which has the header but no variants.
TEST(HlsMasterPlaylistTest, AnythingButAMasterPlaylistIsNotRead) {
  for (const char* text : {
           "",
           "not a playlist\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n",
           "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment0.ts\n#EXT-X-ENDLIST\n",
       }) {
    EXPECT_FALSE(HlsMasterPlaylist::parse(text, "http://example.com/a.m3u8").has_value()) << text;
  }
}

TEST(HlsMasterPlaylistTest, ResolvesReferencesAgainstThePlaylist) {
  struct Case {
    const char* base;
    const char* reference;
    const char* resolved;
  };
  // In turn: ".." climbs one directory, from /x/y/ to /x/; the base's query is dropped; a
  // reference starting with // keeps only the base's scheme; and a file URL keeps its empty host.
  for (const auto& [base, reference, resolved] : {
           Case{"http://a.example/x/y/master.m3u8", "../z.m3u8", "http://a.example/x/z.m3u8"},
           Case{"http://a.example/x/master.m3u8?k=1", "v.m3u8", "http://a.example/x/v.m3u8"},
           Case{"https://a.example/master.m3u8", "//b.example/v.m3u8", "https://b.example/v.m3u8"},
           Case{"file:///media/hls/master.m3u8", "en.m3u8", "file:///media/hls/en.m3u8"},
       }) {
    EXPECT_EQ(HlsMasterPlaylist::resolve(base, reference), resolved) << reference;
  }
}

}  // namespace
