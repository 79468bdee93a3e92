// HLS playlists as servers write them, from arbitrary bytes: the master and media playlist
// parsers, and the live window fed the versions of a playlist (the input's parts between
// "\x01" bytes, one version each). Checked: the window's sums stay finite and ordered, the
// parsed numbers within their documented ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/real/hls/HlsLiveWindow.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"
#include "platform/engine/real/hls/HlsMediaPlaylist.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkMedia(const HlsMediaPlaylist& playlist) {
  check(playlist.mediaSequence >= 0 &&
        playlist.mediaSequence <= HlsMediaPlaylist::kMaxMediaSequence);
  check(std::isfinite(playlist.seconds) && playlist.seconds >= 0);
  check(std::isfinite(playlist.targetDuration) && playlist.targetDuration >= 0);
  for (double length : playlist.durations) check(std::isfinite(length) && length >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (auto master = HlsMasterPlaylist::parse(input, "https://a.test/v/master.m3u8")) {
    for (const auto& variant : master->variants) {
      check(std::isfinite(variant.bandwidth) && variant.bandwidth >= 0);
      check(std::isfinite(variant.width) && std::isfinite(variant.height));
    }
  }
  HlsLiveWindow window;
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = input.find('\x01', at);
    if (end == std::string::npos) end = input.size();
    if (auto media = HlsMediaPlaylist::parse(input.substr(at, end - at))) {
      checkMedia(*media);
      window.update(*media);
      const auto range = window.range();
      check(range.has_value());
      check(std::isfinite(range->first) && std::isfinite(range->second));
      check(range->first >= 0 && range->first <= range->second);
    }
    at = end + 1;
  }
  return 0;
}
