#include "platform/engine/real/mpv/MpvLoadedRanges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// mpv's "demuxer-cache-state" with `ranges` as its "seekable-ranges" and its "eof" flag.
class CacheState {
 public:
  CacheState(std::vector<std::pair<double, double>> ranges, bool eof) : ranges_(std::move(ranges)) {
    for (const auto& [start, end] : ranges_) {
      bounds_.push_back({double_(start), double_(end)});
    }
    for (auto& bounds : bounds_) {
      rangeLists_.push_back({2, bounds.data(), const_cast<char**>(kRangeKeys)});
    }
    for (auto& list : rangeLists_) {
      mpv_node node{};
      node.format = MPV_FORMAT_NODE_MAP;
      node.u.list = &list;
      rangeNodes_.push_back(node);
    }
    array_ = {static_cast<int>(rangeNodes_.size()), rangeNodes_.data(), nullptr};
    values_[0].format = MPV_FORMAT_NODE_ARRAY;
    values_[0].u.list = &array_;
    values_[1].format = MPV_FORMAT_FLAG;
    values_[1].u.flag = eof ? 1 : 0;
    map_ = {2, values_, const_cast<char**>(kStateKeys)};
    state_.format = MPV_FORMAT_NODE_MAP;
    state_.u.list = &map_;
  }
  const mpv_node& node() const { return state_; }

 private:
  static mpv_node double_(double value) {
    mpv_node node{};
    node.format = MPV_FORMAT_DOUBLE;
    node.u.double_ = value;
    return node;
  }
  static constexpr const char* kRangeKeys[] = {"start", "end"};
  static constexpr const char* kStateKeys[] = {"seekable-ranges", "eof"};

  std::vector<std::pair<double, double>> ranges_;
  std::vector<std::vector<mpv_node>> bounds_;
  std::vector<mpv_node_list> rangeLists_;
  std::vector<mpv_node> rangeNodes_;
  mpv_node_list array_{};
  mpv_node values_[2]{};
  mpv_node_list map_{};
  mpv_node state_{};
};

std::vector<std::pair<double, double>> seconds(const std::vector<CMTimeRange>& ranges) {
  std::vector<std::pair<double, double>> out;
  for (const auto& range : ranges) {
    out.emplace_back(CMTimeGetSeconds(range.start), CMTimeGetSeconds(CMTimeRangeGetEnd(range)));
  }
  return out;
}

// A live playlist of 2 s segments numbered from `first`.
std::string livePlaylist(int first, int count) {
  std::string text =
      "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
  for (int i = 0; i < count; ++i) text += "#EXTINF:2.0,\ns" + std::to_string(first + i) + ".ts\n";
  return text;
}

// Media with an end: what the cache holds, cut at the end, no seekable ranges of their own.
TEST(MpvLoadedRangesTest, TheCacheIsTheLoadedRanges) {
  MpvLoadedRanges ranges;
  EXPECT_TRUE(ranges.readCacheState(CacheState({{-0.1, 3}, {5, 10.4}}, true).node()));
  auto reported = ranges.ranges(10, false);
  EXPECT_EQ(seconds(reported.loaded), (std::vector<std::pair<double, double>>{{0, 3}, {5, 10}}));
  EXPECT_FALSE(reported.seekable.has_value());
  EXPECT_FALSE(ranges.readCacheState(CacheState({{0, 4}}, false).node()));
  EXPECT_EQ(seconds(ranges.ranges(10, false).loaded),
            (std::vector<std::pair<double, double>>{{0, 4}}));
  // Steps, not bytes.
  const auto before = ranges.ranges(10, false).loaded;
  EXPECT_FALSE(MpvLoadedRanges::changed(before, before));
  ranges.readCacheState(CacheState({{0, 4.2}}, false).node());
  EXPECT_FALSE(MpvLoadedRanges::changed(ranges.ranges(10, false).loaded, before));
  ranges.readCacheState(CacheState({{0, 4.5}}, false).node());
  EXPECT_TRUE(MpvLoadedRanges::changed(ranges.ranges(10, false).loaded, before));
  EXPECT_TRUE(MpvLoadedRanges::changed({}, before));
}

// A live stream: the window of the first media playlist read is its seekable range, and it
// moves as the playlist grows; a master playlist read first is told apart.
TEST(MpvLoadedRangesTest, ALiveStreamIsSoughtWithinItsWindow) {
  MpvLoadedRanges ranges;
  EXPECT_FALSE(ranges.masterPlaylist().has_value());
  EXPECT_FALSE(ranges
                   .playlistRead("http://a.test/master.m3u8",
                                 "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n")
                   .windowMoved);
  EXPECT_EQ(ranges.masterPlaylist(), true);
  EXPECT_TRUE(ranges.playlistRead("http://a.test/v.m3u8", livePlaylist(0, 5)).windowMoved);
  EXPECT_TRUE(ranges.liveWindowOpen());
  // Another variant's playlist does not move the window.
  EXPECT_FALSE(ranges.playlistRead("http://a.test/w.m3u8", livePlaylist(0, 6)).windowMoved);
  ASSERT_TRUE(ranges.window().has_value());
  EXPECT_EQ(*ranges.window(), (std::pair<double, double>{0, 6}));
  EXPECT_TRUE(ranges.playlistRead("http://a.test/v.m3u8", livePlaylist(1, 5)).windowMoved);
  EXPECT_EQ(*ranges.window(), (std::pair<double, double>{0, 8}));
  ranges.readCacheState(CacheState({{0, 7}}, false).node());
  const auto reported = ranges.ranges(0, false);
  ASSERT_TRUE(reported.seekable.has_value());
  EXPECT_EQ(seconds(*reported.seekable), (std::vector<std::pair<double, double>>{{0, 8}}));
  EXPECT_EQ(seconds(reported.loaded), (std::vector<std::pair<double, double>>{{0, 7}}));
  // A seek lands within what mpv has cached, a little before its edge.
  const auto seekable = *reported.seekable;
  EXPECT_DOUBLE_EQ(ranges.liveTarget(3, seekable), 3);
  EXPECT_DOUBLE_EQ(ranges.liveTarget(7.5, seekable), 6.9);
  EXPECT_DOUBLE_EQ(ranges.liveTarget(-1, seekable), 0);
  EXPECT_DOUBLE_EQ(ranges.liveTarget(5, {}), 5);
}

// Without a window (a stream that is no playlist), the cache is what can be sought.
TEST(MpvLoadedRangesTest, WithoutAWindowTheCacheIsSeekable) {
  MpvLoadedRanges ranges;
  ranges.readCacheState(CacheState({{2, 9}}, false).node());
  const auto reported = ranges.ranges(0, false);
  ASSERT_TRUE(reported.seekable.has_value());
  EXPECT_EQ(seconds(*reported.seekable), (std::vector<std::pair<double, double>>{{2, 9}}));
  EXPECT_FALSE(ranges.liveWindowOpen());
}

// Once the reader has read to the end, the last range holds the rest of the media; an item
// played to its end has its media loaded up to there.
TEST(MpvLoadedRangesTest, TheEndOfTheMediaIsLoadedOnceReadOrPlayed) {
  MpvLoadedRanges ranges;
  ranges.readCacheState(CacheState({{0, 3}, {5, 9.96}}, true).node());
  EXPECT_EQ(seconds(ranges.ranges(10, true).loaded),
            (std::vector<std::pair<double, double>>{{0, 3}, {5, 10}}));
  EXPECT_EQ(seconds(ranges.ranges(10, false).loaded),
            (std::vector<std::pair<double, double>>{{0, 3}, {5, 9.96}}));
  const auto loaded = ranges.ranges(10, false).loaded;
  auto toEnd = MpvLoadedRanges::loadedTo(loaded, 10);
  ASSERT_TRUE(toEnd.has_value());
  EXPECT_EQ(seconds(*toEnd), (std::vector<std::pair<double, double>>{{0, 3}, {5, 10}}));
  EXPECT_FALSE(MpvLoadedRanges::loadedTo(*toEnd, 10).has_value());
  toEnd = MpvLoadedRanges::loadedTo({}, 4);
  ASSERT_TRUE(toEnd.has_value());
  EXPECT_EQ(seconds(*toEnd), (std::vector<std::pair<double, double>>{{0, 4}}));
  EXPECT_FALSE(MpvLoadedRanges::loadedTo(loaded, 0).has_value());
}

}  // namespace
