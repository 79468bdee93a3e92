#pragma once

#include <optional>
#include <string>

// What an HLS media playlist says about its window: the target duration of its segments,
// how many seconds its segments hold together, and whether it is complete (EXT-X-ENDLIST: a
// live playlist has none yet and grows as the server adds segments).
struct HlsMediaPlaylist {
  double targetDuration = 0;
  double seconds = 0;
  int segments = 0;
  bool complete = false;

  // Absent when `text` is not a media playlist (no "#EXTM3U" first, or no segment).
  static std::optional<HlsMediaPlaylist> parse(const std::string& text);
};
