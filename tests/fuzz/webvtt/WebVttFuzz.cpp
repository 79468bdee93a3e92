// WebVTT segments of an HLS subtitle rendition, from arbitrary bytes: the first 8 bytes are the
// media's start (a double, as FFmpeg reports it), the rest the segments (split at "\x01").
// Checked: the cues are in order of their start, each after time zero and ending after it
// starts, and the assembled document is WebVTT.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/real/hls/HlsSubtitleDocument.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double mediaStart = 0;
  if (size >= sizeof mediaStart) {
    std::memcpy(&mediaStart, data, sizeof mediaStart);
    data += sizeof mediaStart;
    size -= sizeof mediaStart;
  }
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = input.find('\x01', at);
    if (end == std::string::npos) end = input.size();
    segments.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  const auto cues = HlsSubtitleDocument::cues(segments, mediaStart);
  for (std::size_t i = 0; i < cues.size(); ++i) {
    check(std::isfinite(cues[i].start) && cues[i].start >= 0 && cues[i].end > cues[i].start);
    if (i > 0) check(cues[i - 1].start <= cues[i].start);
  }
  const std::string document = HlsSubtitleDocument::assemble(segments, mediaStart);
  check(document.rfind("WEBVTT\n\n", 0) == 0);
  return 0;
}
