#include "platform/engine/real/hls/HlsLiveWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A live playlist of 1 s segments numbered from `first`, `count` of them.
HlsMediaPlaylist playlist(std::int64_t first, int count, bool complete = false) {
  std::string text =
      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
  for (int i = 0; i < count; ++i) text += "#EXTINF:1.0,\ns" + std::to_string(first + i) + ".ts\n";
  if (complete) text += "#EXT-X-ENDLIST\n";
  return *HlsMediaPlaylist::parse(text);
}

// The window on the playback's timeline, whose zero is where the reader started (three
// segments before the end of the first version), as versions of the playlist come.
TEST(HlsLiveWindowTest, TheWindowFollowsTheVersionsOfThePlaylist) {
  struct Step {
    HlsMediaPlaylist version;
    bool moved;
    double start;
    double end;
    bool complete;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  for (const auto& [name, steps] : {
           Case{"short, growing, then ended",
                {{playlist(0, 2), true, 0, 2, false},
                 {playlist(0, 2), false, 0, 2, false},
                 {playlist(0, 3), true, 0, 3, false},
                 {playlist(0, 3, true), true, 0, 3, true}}},
           Case{"long: the reader starts three segments before the end",
                {{playlist(0, 6), true, 0, 3, false}, {playlist(0, 7), true, 0, 4, false}}},
           Case{"sliding: old segments leave the window",
                {{playlist(10, 4), true, 0, 3, false},
                 {playlist(12, 4), true, 1, 5, false},
                 {playlist(15, 4), true, 4, 8, false}}},
       }) {
    SCOPED_TRACE(name);
    HlsLiveWindow window;
    EXPECT_FALSE(window.range().has_value());
    for (const auto& step : steps) {
      EXPECT_EQ(window.update(step.version), step.moved);
      ASSERT_TRUE(window.range().has_value());
      EXPECT_DOUBLE_EQ(window.range()->first, step.start);
      EXPECT_DOUBLE_EQ(window.range()->second, step.end);
      EXPECT_EQ(window.complete(), step.complete);
    }
  }
}

// Sequence numbers at and past the largest a 64-bit number holds (the playlist's own numbers
// may reach 2^64 - 1): the window still follows them, without overflow.
TEST(HlsLiveWindowTest, SequenceNumbersAsLargeAsAPlaylistCanWriteThem) {
  const auto version = [](const std::string& first, int count) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + first + "\n";
    for (int i = 0; i < count; ++i) text += "#EXTINF:1.0,\ns.ts\n";
    return *HlsMediaPlaylist::parse(text);
  };
  for (const char* first :
       {"9223372036854775807", "18446744073709551615", "99999999999999999999999999"}) {
    SCOPED_TRACE(first);
    HlsLiveWindow window;
    EXPECT_TRUE(window.update(version(first, 5)));
    EXPECT_EQ(version(first, 5).mediaSequence, HlsMediaPlaylist::kMaxMediaSequence);
    ASSERT_TRUE(window.range());
    EXPECT_DOUBLE_EQ(window.range()->first, 0);
    EXPECT_DOUBLE_EQ(window.range()->second, 3);
  }
}

// Lengths no media has count as none: the window's sums stay finite.
TEST(HlsLiveWindowTest, LengthsOfNoSenseCountAsNone) {
  HlsLiveWindow window;
  const auto parsed = HlsMediaPlaylist::parse(
      "#EXTM3U\n#EXT-X-TARGETDURATION:nan\n#EXTINF:1e400,\na.ts\n#EXTINF:nan,\nb.ts\n"
      "#EXTINF:-3,\nc.ts\n#EXTINF:2,\nd.ts\n");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->targetDuration, 0);
  EXPECT_EQ(parsed->durations, (std::vector<double>{0, 0, 0, 2}));
  EXPECT_DOUBLE_EQ(parsed->seconds, 2);
  window.update(*parsed);
  EXPECT_DOUBLE_EQ(window.range()->second, 2);
}

}  // namespace
