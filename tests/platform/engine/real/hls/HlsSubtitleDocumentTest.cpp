/*
 * Checks how WebVTT segments of an HLS rendition are fetched and joined into one subtitle track on
 * the item's timeline. The document tests pass segment texts straight in and compare the joined
 * text or the list of cues, including time shifts, clipping and repeated cues. The segment tests
 * work one step earlier, with a fake reader that answers for a playlist and its segments, which
 * shows both what is returned and which addresses are asked for. The local reader's refusals come
 * last.
 */
#include "platform/engine/real/hls/HlsSubtitleDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/real/hls/HlsSubtitleSegments.h"

namespace {

// A cue's place is its own time minus LOCAL, plus MPEGTS / 90000, minus the media's start. In the
// second case that is 1.5 - 1 + 10 - 1.4 = 9.1 s. A segment without a map counts as having both at
// zero, so one hour with media from 1 s becomes 00:59:59.
TEST(HlsSubtitleDocumentTest, PutsTheSegmentsCuesOnTheItemsTimeline) {
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    double mediaStart;
    std::string cues;  // the document after its "WEBVTT\n\n"
  };
  // Maps local time 0 to tick 0, so with a media start of 0 the cues keep their times.
  const std::string zeroMap = "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n";
  // With media from 1 s, the cue from 0.5 to 0.9 s would end at -0.1 s and is dropped, while the
  // one from 0.8 to 1.5 s would span -0.2 to 0.5 s and is cut to start at 0. In the last case each
  // cue fails on its own: a fraction of one digit, a wrong arrow, seconds above 59, an end before
  // the start.
  for (const auto& c : std::vector<Case>{
           {"segments in order, one empty",
            {zeroMap + "00:00.500 --> 00:00.900\nHello\n", zeroMap,
             zeroMap + "00:02.000 --> 00:02.800 line:0 align:start\nWorld\nagain\n"},
            0,
            "00:00:00.500 --> 00:00:00.900\nHello\n\n"
            "00:00:02.000 --> 00:00:02.800 line:0 align:start\nWorld\nagain\n\n"},
           {"10 s of ticks for local 1 s, media from 1.4 s: 1.5 s is 9.1 s",
            {"WEBVTT\nX-TIMESTAMP-MAP=LOCAL:00:00:01.000,MPEGTS:900000\n\n"
             "00:01.500 --> 00:02.000\nShifted\n"},
            1.4,
            "00:00:09.100 --> 00:00:09.600\nShifted\n\n"},
           {"no map: cue time 0 is tick 0",
            {"WEBVTT\n\n01:00:00.000 --> 01:00:01.000\nLate\n"},
            1.0,
            "00:59:59.000 --> 01:00:00.000\nLate\n\n"},
           {"a cue spanning two segments is kept once; cues sorted by start",
            {zeroMap + "00:00.800 --> 00:01.400\nAcross\n",
             zeroMap + "00:01.200 --> 00:01.300\nInside\n\n00:00.800 --> 00:01.400\nAcross\n"},
            0,
            "00:00:00.800 --> 00:00:01.400\nAcross\n\n"
            "00:00:01.200 --> 00:00:01.300\nInside\n\n"},
           {"identifiers, notes, styles dropped; CRLF; BOM",
            {"\xEF\xBB\xBFWEBVTT - title\r\n\r\nNOTE a note\r\n\r\nSTYLE\r\n::cue { color: red "
             "}\r\n"
             "\r\ncue-1\r\n00:00.100 --> 00:00.200\r\nOne\r\n"},
            0,
            "00:00:00.100 --> 00:00:00.200\nOne\n\n"},
           {"before time zero: dropped, or starting at zero",
            {"WEBVTT\n\n00:00.500 --> 00:00.900\nGone\n\n00:00.800 --> 00:01.500\nCut\n"},
            1.0,
            "00:00:00.000 --> 00:00:00.500\nCut\n\n"},
           {"not WebVTT, bad timings, empty or reversed cues: nothing",
            {"#EXTM3U\n00:00.100 --> 00:00.200\nNo\n", "WEBVTTX\n\n00:00.100 --> 00:00.200\nNo\n",
             "WEBVTT\n\n00:00.1 --> 00:00.200\nNo\n\n00:00.100 -> 00:00.200\nNo\n\n"
             "00:61.000 --> 00:62.000\nNo\n\n00:00.300 --> 00:00.200\nNo\n"},
            0,
            ""},
       }) {
    SCOPED_TRACE(c.name);
    // The header is expected in every case, so input without a usable cue still gives a valid,
    // empty WebVTT document.
    EXPECT_EQ(HlsSubtitleDocument::assemble(c.segments, c.mediaStart), "WEBVTT\n\n" + c.cues);
  }
}

// The same cues as values, for the playback to deliver as the position passes them: in
// seconds on the item's timeline, each once, their text as a viewer reads it.
TEST(HlsSubtitleDocumentTest, CuesAreTheDocumentsWithTheirTextAsRead) {
  // 180000 ticks are 2 s; less the media start of 0.5 s, every cue moves by 1.5 s, so the one at
  // 1.2 s is expected at 2.7 s.
  const std::string map = "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:180000,LOCAL:00:00:00.000\n\n";
  const auto cues = HlsSubtitleDocument::cues(
      {map + "00:00.000 --> 00:01.000\n<v Ann>Hello <i>there</i></v>\n\n"
             "00:00.500 --> 00:00.700 align:start\nFish &amp; chips &lt;3&gt; &nbsp;!\n",
       map + "00:00.000 --> 00:01.000\n<v Ann>Hello <i>there</i></v>\n\n"
             "00:01.200 --> 00:01.500\n<c.yellow>Two</c>\nlines <00:01.300>here\n"},
      0.5);
  struct Expected {
    double start;
    double end;
    std::string text;
  };
  // Four cues go in and three come out, since the first is repeated in the second segment. Voice,
  // class, italic and inner time tags vanish, while line breaks stay. Entities are decoded after
  // that, so &lt;3&gt; survives as <3>, and &nbsp; becomes the two UTF-8 bytes of a no-break
  // space.
  const std::vector<Expected> expected = {{1.5, 2.5, "Hello there"},
                                          {2.0, 2.2, "Fish & chips <3> \xC2\xA0!"},
                                          {2.7, 3.0, "Two\nlines here"}};
  // The loop indexes both lists, so differing sizes must stop the test here.
  ASSERT_EQ(cues.size(), expected.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(cues[i].start, expected[i].start);
    EXPECT_DOUBLE_EQ(cues[i].end, expected[i].end);
    EXPECT_EQ(cues[i].text, expected[i].text);
  }
}

// One pass gives both; a cue repeated in every segment (as a long one is) is kept once, however
// many segments and cues there are.
TEST(HlsSubtitleDocumentTest, ReadGivesTheDocumentAndItsCuesEachCueOnce) {
  // A ten-minute cue that is written at the head of all 200 segments and must survive once.
  const std::string repeated = "00:00.000 --> 10:00.000\nAll along\n\n";
  std::vector<std::string> segments;
  for (int s = 0; s < 200; ++s) {
    std::string segment = "WEBVTT\n\n" + repeated;
    for (int c = 0; c < 100; ++c) {
      // Starts lie 10 ms apart and cues last 5 ms: s = 3 and c = 7 give 3070, written as 00:03.070
      // --> 00:03.075. The largest fraction is 990 + 5 = 995, so it stays at three digits and
      // never carries into the seconds.
      const int ms = s * 1000 + c * 10;
      char line[64];
      std::snprintf(line, sizeof line, "00:%02d.%03d --> 00:%02d.%03d\nc\n\n", ms / 1000 % 60,
                    ms % 1000, ms / 1000 % 60, ms % 1000 + 5);
      // The written seconds wrap at 60, so later segments would repeat earlier times and be merged
      // as duplicates. From segment 60 on only the long cue is added.
      segment += s < 60 ? line : "";
    }
    segments.push_back(segment);
  }
  const auto read = HlsSubtitleDocument::read(segments, 0);
  // The combined reading must give the same text as assembling alone, and below the same number of
  // cues as asking for the cues alone.
  EXPECT_EQ(read.document, HlsSubtitleDocument::assemble(segments, 0));
  const auto cues = HlsSubtitleDocument::cues(segments, 0);
  ASSERT_EQ(read.cues.size(), cues.size());
  // The long cue once, plus 100 short ones from each of the first 60 segments: 6001.
  EXPECT_EQ(read.cues.size(), 1U + 60 * 100);
  // The first short cue also starts at 0, so this holds the tie to the order in which the segments
  // wrote them.
  EXPECT_EQ(read.cues.front().text, "All along");
}

// Three segments of 6 MiB make 18 MiB. The whole rendition comes back empty, not just shortened to
// the segments that would fit.
TEST(HlsSubtitleSegmentsTest, ARenditionLargerThanTextCanBeIsDropped) {
  const std::string big(6 << 20, 'x');
  auto reader = [&](const std::string& url) -> std::optional<std::string> {
    if (url.ends_with(".m3u8")) {
      return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\na.vtt\n#EXTINF:1,\nb.vtt\n"
             "#EXTINF:1,\nc.vtt\n#EXT-X-ENDLIST\n";
    }
    return big;
  };
  EXPECT_TRUE(HlsSubtitleSegments::read("http://127.0.0.1:9/l/0/subs.m3u8", reader).empty());
}

// Relative names resolve against the playlist's directory, /l/0/, while an absolute address is
// used as it is, here in /l/3/. A segment the reader can't deliver is skipped and the following
// ones are still read, so the result can be shorter than the playlist.
TEST(HlsSubtitleSegmentsTest, ReadsEachSegmentOfThePlaylistInOrder) {
  std::vector<std::string> asked;
  auto reader = [&](const std::string& url) -> std::optional<std::string> {
    // Recording the address before answering keeps failed requests in the list too, which is how
    // missing.vtt shows up below.
    asked.push_back(url);
    if (url == "http://127.0.0.1:9/l/0/subs.m3u8") {
      return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\na.vtt\n#EXTINF:1,\nmissing.vtt\n"
             "#EXTINF:1,\nfile:///etc/passwd\n#EXTINF:1,\nhttp://127.0.0.1:9/l/3/b.vtt\n"
             "#EXT-X-ENDLIST\n";
    }
    if (url.ends_with("/a.vtt")) return "A";
    if (url.ends_with("/b.vtt")) return "B";
    return std::nullopt;
  };
  EXPECT_EQ(HlsSubtitleSegments::read("http://127.0.0.1:9/l/0/subs.m3u8", reader),
            (std::vector<std::string>{"A", "B"}));
  // A local file named by a network playlist is never read.
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "http://127.0.0.1:9/l/0/subs.m3u8", "http://127.0.0.1:9/l/0/a.vtt",
                       "http://127.0.0.1:9/l/0/missing.vtt", "http://127.0.0.1:9/l/3/b.vtt"}));
  // The reader answers any address with the same text, so an empty result comes from the text not
  // being a media playlist: one is WebVTT itself, the other a master playlist.
  for (const char* text : {"WEBVTT\n", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n"}) {
    EXPECT_TRUE(HlsSubtitleSegments::read("http://h/p.m3u8", [&](const std::string&) {
                  return std::optional<std::string>(text);
                }).empty());
  }
}

// Another loopback address, https on the usual one, ftp and data addresses all give no value. A
// file URL is a supported kind, but a file that does not exist gives no value either, rather than
// an empty text.
TEST(HlsSubtitleSegmentsTest, ReadsOnlyTheHttpLayersURLsAndFiles) {
  for (const char* url : {"http://127.0.0.2:1/x.vtt", "https://127.0.0.1/x.vtt", "ftp://h/x",
                          "data:text/plain,WEBVTT"}) {
    EXPECT_FALSE(HlsSubtitleSegments::readLocal(url).has_value()) << url;
  }
  EXPECT_FALSE(HlsSubtitleSegments::readLocal("file:///nonexistent/x.vtt").has_value());
}

}  // namespace
