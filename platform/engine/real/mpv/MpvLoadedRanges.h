#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <mpv/client.h>

#include "platform/CoreMedia/CMTimeRange.h"
#include "platform/engine/real/hls/HlsLiveWindow.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"

// What of the item's timeline can be played and reached: the ranges mpv's demuxer cache
// holds (the item's loaded ranges) and, for a live HLS stream, the window of its playlist
// (its seekable ranges, as far as the playlist has grown), from the playlists the HTTP layer
// passed on to mpv's reader. The first playlist read is the source's own (a master playlist,
// kept as read, or not); the first media playlist read (the source, or a master playlist's
// first variant) is the one whose window the item shows, and whose joins of encodings its
// timeline runs across. Main queue only, like the playback that owns it.
class MpvLoadedRanges {
 public:
  // mpv's "demuxer-cache-state": keeps its cached ranges; answers whether the reader has
  // read to the end of the media.
  bool readCacheState(const mpv_node& state);
  // A playlist the HTTP layer passed to mpv's reader: whether the live window moved, and the
  // joins of encodings (EXT-X-DISCONTINUITY) of the playlist that just became the window's.
  struct Read {
    bool windowMoved = false;
    std::vector<double> joins;
  };
  Read playlistRead(const std::string& url, const std::string& text);
  // A look at the text of the local playlist at `path`, not a reading of its media: whether
  // the source's playlist is a master playlist (kept as read: it names the variants and
  // renditions of what mpv opens), and a media playlist's joins of encodings (absent for a
  // master).
  std::optional<std::vector<double>> localPlaylistRead(const std::string& path);

  struct Ranges {
    std::vector<CMTimeRange> loaded;
    // A live stream's (absent for media with a known end).
    std::optional<std::vector<CMTimeRange>> seekable;
  };
  // The ranges to report for media of `duration` seconds (0: live, no known end). Once the
  // reader has read to the end of the media (`readerAtEnd`), the range it read last holds
  // the rest of the media: its last packet is a frame short of the end, where playback stops.
  Ranges ranges(double duration, bool readerAtEnd) const;
  // `loaded` with its last range reaching `end` (seconds, > 0), when it falls short; absent
  // when it reaches it already.
  static std::optional<std::vector<CMTimeRange>> loadedTo(std::vector<CMTimeRange> loaded,
                                                          double end);
  // The range from `start` to `end` seconds.
  static CMTimeRange rangeOf(double start, double end);
  // Whether ranges `now` differ from those reported `before` by more than a step: the cache
  // grows continuously, and the item reports steps, not bytes.
  static bool changed(const std::vector<CMTimeRange>& now, const std::vector<CMTimeRange>& before);
  // Where a seek to `target` lands in a live stream whose seekable ranges are `seekable`:
  // within what can be reached, and a little before the edge at or past it.
  double liveTarget(double target, const std::vector<CMTimeRange>& seekable) const;

  // The live window's start and end on the item's timeline; absent without one.
  std::optional<std::pair<double, double>> window() const { return liveWindow_.range(); }
  // Whether the source's own playlist is a master playlist; absent before the layer passed
  // one on.
  std::optional<bool> masterPlaylist() const { return entryIsMaster_; }
  // That master playlist as read (its URIs absolute), when it is one.
  const std::optional<HlsMasterPlaylist>& master() const { return master_; }
  // A live playlist's window, without its end tag.
  bool liveWindowOpen() const { return windowPlaylist_ && !liveWindow_.complete(); }

 private:
  // The ranges (start, end in seconds) mpv's demuxer cache holds, as it last told.
  std::vector<std::pair<double, double>> cached_;
  std::optional<bool> entryIsMaster_;
  std::optional<HlsMasterPlaylist> master_;
  std::optional<std::string> windowPlaylist_;
  HlsLiveWindow liveWindow_;
};
