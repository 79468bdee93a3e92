#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The WebVTT segments of an HLS subtitle rendition, read whole and in order from its media
// playlist (see HlsSubtitleDocument for what becomes of them). Blocking: worker threads only.
//
// A network rendition is read through the HTTP layer, as the core's own reads are: the
// playlist at its URL of the source's load, whose segment URIs the layer has rewritten to URLs
// of the same load (so the source's request rules apply and the bytes count in its figures).
// A local rendition's playlist names local files only: a segment URI of another scheme than
// its playlist's is skipped, as is a segment that cannot be read (its cues are lost, the
// others show). A rendition whose segments hold more than kMaxRendition bytes together is
// dropped whole (read() answers none), as is a segment larger than that.
class HlsSubtitleSegments {
 public:
  static constexpr std::size_t kMaxRendition = std::size_t{16} << 20;

  // Reads one URL whole; absent when it cannot be read.
  using Reader = std::function<std::optional<std::string>(const std::string& url)>;

  // Empty when the playlist cannot be read or is not a media playlist.
  static std::vector<std::string> read(const std::string& playlistURL, const Reader& reader);

  // Reads a URL of the process's HTTP layer (http://127.0.0.1:<port>/...) or a file URL, at
  // most kMaxRendition bytes; anything else is refused.
  static std::optional<std::string> readLocal(const std::string& url);
};
