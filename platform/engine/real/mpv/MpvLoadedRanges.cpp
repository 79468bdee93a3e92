#include "platform/engine/real/mpv/MpvLoadedRanges.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/Foundation/NSURL.h"
#include "platform/engine/real/hls/HlsMediaPlaylist.h"
#include "platform/engine/real/mpv/MpvNode.h"

namespace {

constexpr CMTimeScale kNanosPerSecond = 1000000000;

}  // namespace

CMTimeRange MpvLoadedRanges::rangeOf(double start, double end) {
  return CMTimeRangeFromTimeToTime(CMTimeMakeWithSeconds(start, kNanosPerSecond),
                                   CMTimeMakeWithSeconds(end, kNanosPerSecond));
}

std::optional<std::vector<double>> MpvLoadedRanges::localPlaylistRead(const std::string& path) {
  constexpr std::size_t kLargestPlaylist = 1024 * 1024;
  std::ifstream file(path, std::ios::binary);
  std::string text(kLargestPlaylist, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  const auto media = HlsMediaPlaylist::parse(text);
  entryIsMaster_ = !media;
  if (!media) {
    master_ = HlsMasterPlaylist::parse(text, NSURL::fileURLWithPath(path).absoluteString());
    return std::nullopt;
  }
  return media->discontinuities;
}

bool MpvLoadedRanges::readCacheState(const mpv_node& state) {
  const mpv_node* eof = MpvNode::mapValue(state, "eof");
  const bool readerAtEnd = eof && eof->format == MPV_FORMAT_FLAG && eof->u.flag != 0;
  const mpv_node* ranges = MpvNode::mapValue(state, "seekable-ranges");
  if (ranges && ranges->format == MPV_FORMAT_NODE_ARRAY) {
    cached_.clear();
    for (int i = 0; i < ranges->u.list->num; ++i) {
      const mpv_node& range = ranges->u.list->values[i];
      auto start = MpvNode::numberOf(MpvNode::mapValue(range, "start"));
      auto end = MpvNode::numberOf(MpvNode::mapValue(range, "end"));
      if (start && end) cached_.emplace_back(*start, *end);
    }
  }
  return readerAtEnd;
}

MpvLoadedRanges::Read MpvLoadedRanges::playlistRead(const std::string& url,
                                                    const std::string& text) {
  Read read;
  auto playlist = HlsMediaPlaylist::parse(text);
  if (!entryIsMaster_) {
    entryIsMaster_ = !playlist.has_value();
    if (!playlist) master_ = HlsMasterPlaylist::parse(text, url);
  }
  if (!playlist) return read;
  if (!windowPlaylist_) {
    windowPlaylist_ = url;
    read.joins = playlist->discontinuities;
  }
  read.windowMoved = url == *windowPlaylist_ && liveWindow_.update(*playlist);
  return read;
}

MpvLoadedRanges::Ranges MpvLoadedRanges::ranges(double duration, bool readerAtEnd) const {
  Ranges ranges;
  for (const auto& [start, end] : cached_) {
    // The demuxer's cache reaches a little past the last frame: nothing is loaded beyond the
    // item's end.
    const double last = duration > 0 ? std::min(end, duration) : end;
    if (last > start) ranges.loaded.push_back(rangeOf(std::max(start, 0.0), last));
  }
  if (readerAtEnd && duration > 0 && !ranges.loaded.empty()) {
    ranges.loaded.back() = CMTimeRangeFromTimeToTime(
        ranges.loaded.back().start, CMTimeMakeWithSeconds(duration, kNanosPerSecond));
  }
  if (duration > 0) return ranges;
  // A live stream can be sought within its playlist's window, as far as it has grown (or,
  // when the window is not known, within what is cached).
  ranges.seekable = ranges.loaded;
  if (auto window = liveWindow_.range(); window && window->second > window->first) {
    ranges.seekable = std::vector<CMTimeRange>{rangeOf(window->first, window->second)};
  }
  return ranges;
}

std::optional<std::vector<CMTimeRange>> MpvLoadedRanges::loadedTo(std::vector<CMTimeRange> loaded,
                                                                  double end) {
  const CMTime endTime = CMTimeMakeWithSeconds(end, kNanosPerSecond);
  if (end <= 0 ||
      (!loaded.empty() && CMTimeCompare(CMTimeRangeGetEnd(loaded.back()), endTime) >= 0)) {
    return std::nullopt;
  }
  const CMTime start = loaded.empty() ? kCMTimeZero : loaded.back().start;
  if (loaded.empty()) loaded.emplace_back();
  loaded.back() = CMTimeRangeFromTimeToTime(start, endTime);
  return loaded;
}

bool MpvLoadedRanges::changed(const std::vector<CMTimeRange>& now,
                              const std::vector<CMTimeRange>& before) {
  if (now.size() != before.size()) return true;
  constexpr double kSlack = 0.25;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (std::fabs(CMTimeGetSeconds(now[i].start) - CMTimeGetSeconds(before[i].start)) > kSlack ||
        std::fabs(CMTimeGetSeconds(CMTimeRangeGetEnd(now[i])) -
                  CMTimeGetSeconds(CMTimeRangeGetEnd(before[i]))) > kSlack) {
      return true;
    }
  }
  return false;
}

double MpvLoadedRanges::liveTarget(double target, const std::vector<CMTimeRange>& seekable) const {
  if (seekable.empty()) return target;
  const double start = CMTimeGetSeconds(seekable.front().start);
  double edge = CMTimeGetSeconds(CMTimeRangeGetEnd(seekable.back()));
  // mpv lands only within what it has read (FFmpeg's reader cannot seek in a live stream):
  // the edge is the end of its cache, nothing until it has told it.
  double cached = start;
  for (const auto& [from, to] : cached_) cached = std::max(cached, to);
  edge = std::min(edge, cached);
  // The newest frame starts before the edge, and an exact seek to the edge itself would wait
  // for a frame after it: the edge is sought a little before.
  constexpr double kBeforeTheEdge = 0.1;
  if (target >= edge && edge > start) target = edge - kBeforeTheEdge;
  return std::clamp(target, start, std::max(start, edge));
}
