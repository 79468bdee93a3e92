#include "platform/engine/real/hls/HlsMediaPlaylist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A sequence number as the playlist writes it (a decimal integer), held to the range the
// window's arithmetic can add segment counts to without overflow.
std::int64_t sequenceOf(const char* text) {
  std::int64_t value = 0;
  while (*text == ' ' || *text == '\t') ++text;
  constexpr std::int64_t kMax = HlsMediaPlaylist::kMaxMediaSequence;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const int digit = *text - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// Seconds as the playlist writes them: a number of no sense (negative, not finite, beyond
// a segment any media has) counts as none.
double secondsOf(const char* text) {
  const double seconds = std::strtod(text, nullptr);
  return std::isfinite(seconds) && seconds > 0 && seconds <= HlsMediaPlaylist::kMaxSegmentSeconds
             ? seconds
             : 0;
}

}  // namespace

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
      playlist.targetDuration = secondsOf(line.c_str() + 22);
    } else if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0) {
      playlist.mediaSequence = sequenceOf(line.c_str() + 22);
    } else if (line.rfind("#EXTINF:", 0) == 0) {
      const double length = secondsOf(line.c_str() + 8);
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
