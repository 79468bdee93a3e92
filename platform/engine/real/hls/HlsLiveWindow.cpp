/*
 * Keeps the length of each segment seen since time zero and works the window out from that map:
 * update() merges a playlist version into it, and range() sums it anew on each call.
 */
#include "platform/engine/real/hls/HlsLiveWindow.h"

#include <algorithm>

namespace {

// The reader starts this many segments before the end of the first playlist it reads.
constexpr std::int64_t kSegmentsBeforeTheEnd = 3;

}  // namespace

bool HlsLiveWindow::update(const HlsMediaPlaylist& playlist) {
  const auto before = range();
  const bool wasComplete = complete_;
  const auto count = static_cast<std::int64_t>(playlist.durations.size());
  if (!zero_) {
    // Ten segments from sequence 100 put zero at 107; two put it at 100.
    zero_ = playlist.mediaSequence + std::max<std::int64_t>(count - kSegmentsBeforeTheEnd, 0);
  }
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t sequence = playlist.mediaSequence + i;
    if (sequence >= *zero_) lengths_[sequence] = playlist.durations[static_cast<std::size_t>(i)];
  }
  first_ = std::max(playlist.mediaSequence, *zero_);
  complete_ = playlist.complete;
  return range() != before || complete_ != wasComplete;
}

std::optional<std::pair<double, double>> HlsLiveWindow::range() const {
  if (!zero_) return std::nullopt;
  double start = 0;
  double end = 0;
  for (const auto& [sequence, length] : lengths_) {
    // Dropped segments stay in the map because their lengths still push the start on.
    if (sequence < first_) start += length;
    end += length;
  }
  return std::pair{start, end};
}
