/*
 * Checks the rewriting of an HLS playlist in which every URI is replaced by one that a callback
 * supplies. A parameterised test feeds in each playlist with a callback that records the resolved
 * address it gets and answers with a numbered label. Comparing both the text and the recorded
 * addresses shows that each label landed where its address came from. A last test covers how a
 * playlist is recognised from its opening characters.
 */
#include "platform/engine/real/hls/HlsPlaylistRewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One playlist with its expected text and the absolute addresses expected along the way. An empty
// string in `handed` stands for a URI that could not be resolved to a usable address.
struct RewriteCase {
  const char* name;
  std::string playlist;
  std::string rewritten;
  std::vector<std::string> handed;  // what localFor was asked, in order
};

class HlsPlaylistRewriterTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(HlsPlaylistRewriterTest, EveryURIIsResolvedAndRewritten) {
  std::vector<std::string> handed;
  const std::string out = rewriteHlsPlaylist(GetParam().playlist, "http://a.test/v/index.m3u8?t=1",
                                             [&](const std::string& url) {
                                               // The address is stored before the label is made, so
                                               // labels count from L1 and Ln belongs to the nth
                                               // entry of `handed`.
                                               handed.push_back(url);
                                               return "L" + std::to_string(handed.size());
                                             });
  EXPECT_EQ(out, GetParam().rewritten);
  EXPECT_EQ(handed, GetParam().handed);
}

// CRLF becomes LF, a byte order mark is dropped and a missing last newline is added. "URI=x"
// inside a quoted NAME is not an attribute and stays. The data: address and the one with spaces
// reach the callback as "", yet their lines are still replaced. A tag with an unclosed quote is
// left out whole and its URI is never handed over, so the next segment gets L1. The last argument
// names each test after its case, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HlsPlaylistRewriterTest,
    testing::Values(
        RewriteCase{"Variants",
                    "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"a,b\"\r\nlow/i.m3u8\r\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=2\r\nhttp://b.test/hi.m3u8\r\n",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"a,b\"\nL1\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=2\nL2\n",
                    {"http://a.test/v/low/i.m3u8", "http://b.test/hi.m3u8"}},
        RewriteCase{
            "Renditions",
            "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"URI=x\",URI=\"fr.m3u8\"\n"
            "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"/if.m3u8\"\n",
            "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"URI=x\",URI=\"L1\"\n"
            "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"L2\"\n",
            {"http://a.test/v/fr.m3u8", "http://a.test/if.m3u8"}},
        RewriteCase{"KeysMapsAndSegments",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k?id=1\",IV=0x01\n"
                    "#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"10@0\"\n#EXTINF:2,\n../s1.ts\n"
                    "# a comment\n\n#EXTINF:2,title\n//c.test/s2.ts\n#EXT-X-ENDLIST\n",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"L1\",IV=0x01\n"
                    "#EXT-X-MAP:URI=\"L2\",BYTERANGE=\"10@0\"\n#EXTINF:2,\nL3\n"
                    "# a comment\n\n#EXTINF:2,title\nL4\n#EXT-X-ENDLIST\n",
                    {"http://a.test/v/k?id=1", "http://a.test/v/init.mp4", "http://a.test/s1.ts",
                     "http://c.test/s2.ts"}},
        RewriteCase{"UnquotedURIAndOtherSchemes",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=file:///etc/key\n"
                    "data:text/plain,x\nseg with space.ts\n",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=L1\nL2\nL3\n",
                    {"file:///etc/key", "", ""}},
        RewriteCase{"UnclosedAttributeDropsTheTag",
                    "\xEF\xBB\xBF#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\n#EXTINF:1,\ns.ts",
                    "#EXTM3U\n#EXTINF:1,\nL1\n",
                    {"http://a.test/v/s.ts"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A byte order mark before the tag is accepted, and so is a tag without a line end. A shortened
// tag or a space in front of it is not.
TEST(HlsPlaylistSniffTest, APlaylistIsKnownByItsFirstLine) {
  EXPECT_TRUE(looksLikeHlsPlaylist("#EXTM3U\n"));
  EXPECT_TRUE(looksLikeHlsPlaylist("\xEF\xBB\xBF#EXTM3U"));
  EXPECT_FALSE(looksLikeHlsPlaylist("#EXTM3"));
  EXPECT_FALSE(looksLikeHlsPlaylist("\0\0\0 ftypisom"));
  EXPECT_FALSE(looksLikeHlsPlaylist(" #EXTM3U"));
}

}  // namespace
