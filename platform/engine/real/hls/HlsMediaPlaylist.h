#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What an HLS media playlist says about its window: the target duration of its segments,
// how many seconds its segments hold together, and whether it is complete (EXT-X-ENDLIST: a
// live playlist has none yet and grows as the server adds segments). Its first segment's
// sequence number (EXT-X-MEDIA-SEQUENCE, 0 without one) and each segment's length tell one
// version of a live playlist's window from the next, which may have dropped old segments.
//
// Numbers are held to what media can mean, so that nothing computed from them overflows: a
// sequence number beyond kMaxMediaSequence counts as that (the playlist's segments follow on
// from it), a length that is negative, not finite or beyond kMaxSegmentSeconds as 0.
struct HlsMediaPlaylist {
  static constexpr std::int64_t kMaxMediaSequence = std::int64_t{1} << 62;
  static constexpr double kMaxSegmentSeconds = 86400;

  double targetDuration = 0;
  double seconds = 0;
  int segments = 0;
  bool complete = false;
  std::int64_t mediaSequence = 0;
  std::vector<double> durations;
  // Where an EXT-X-DISCONTINUITY joins two encodings: the seconds of the segments before it.
  std::vector<double> discontinuities;
  // Each segment's URI as the playlist writes it (relative to the playlist's URL or not).
  std::vector<std::string> uris;

  // Absent when `text` is not a media playlist (no "#EXTM3U" first, or no segment).
  static std::optional<HlsMediaPlaylist> parse(const std::string& text);
};
