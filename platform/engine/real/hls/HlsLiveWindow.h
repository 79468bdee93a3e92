#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/engine/real/hls/HlsMediaPlaylist.h"

// Where a live HLS playlist's window lies on the timeline of the playback that reads it. The
// reader starts three segments before the end of the first version of the playlist it reads
// (the whole playlist when it holds fewer), and the playback's time zero is the start of that
// segment. Each later version of the playlist moves the window's end on by the segments it
// added, and its start by those it dropped; segments before time zero cannot be reached.
class HlsLiveWindow {
 public:
  // Takes in a version of the playlist as the reader read it; false when the window stayed
  // where it was.
  bool update(const HlsMediaPlaylist& playlist);
  // The window's start and end in seconds on the playback's timeline; absent before the
  // first version.
  std::optional<std::pair<double, double>> range() const;
  // The latest version had the end tag: the stream ends at the window's end.
  bool complete() const { return complete_; }

 private:
  // The first segment's sequence number at time zero; absent before the first version.
  std::optional<std::int64_t> zero_;
  // Every segment's length by sequence number, from time zero on.
  std::map<std::int64_t, double> lengths_;
  std::int64_t first_ = 0;
  bool complete_ = false;
};
