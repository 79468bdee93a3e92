#include "platform/engine/real/hls/HlsMediaPlaylist.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

std::optional<HlsMediaPlaylist> HlsMediaPlaylist::parse(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  if (line.rfind("#EXTM3U", 0) != 0) return std::nullopt;
  HlsMediaPlaylist playlist;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#EXT-X-TARGETDURATION:", 0) == 0) {
      playlist.targetDuration = std::strtod(line.c_str() + 22, nullptr);
    } else if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0) {
      playlist.mediaSequence =
          std::max<std::int64_t>(std::strtoll(line.c_str() + 22, nullptr, 10), 0);
    } else if (line.rfind("#EXTINF:", 0) == 0) {
      const double length = std::max(std::strtod(line.c_str() + 8, nullptr), 0.0);
      playlist.seconds += length;
      playlist.durations.push_back(length);
      ++playlist.segments;
    } else if (line == "#EXT-X-DISCONTINUITY") {
      // The segments from here on are another encoding: their timestamps start again.
      if (playlist.segments > 0 && (playlist.discontinuities.empty() ||
                                    playlist.discontinuities.back() < playlist.seconds)) {
        playlist.discontinuities.push_back(playlist.seconds);
      }
    } else if (line.rfind("#EXT-X-ENDLIST", 0) == 0) {
      playlist.complete = true;
    } else if (!line.empty() && line[0] != '#') {
      playlist.uris.push_back(line);
    }
  }
  if (playlist.segments == 0) return std::nullopt;
  return playlist;
}
