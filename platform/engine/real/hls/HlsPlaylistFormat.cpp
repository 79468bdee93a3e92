#include "platform/engine/real/hls/HlsPlaylistFormat.h"

#include "platform/engine/real/hls/HlsMediaPlaylist.h"
#include "platform/engine/real/hls/HlsPlaylistRewriter.h"

std::shared_ptr<const HttpPlaylistFormat> HlsPlaylistFormat::shared() {
  static const auto format = std::make_shared<const HlsPlaylistFormat>();
  return format;
}

// A byte order mark and "#EXTM3U".
std::size_t HlsPlaylistFormat::sniffLength() const {
  return 10;
}

bool HlsPlaylistFormat::looksLikePlaylist(std::string_view start) const {
  return looksLikeHlsPlaylist(start);
}

std::string HlsPlaylistFormat::rewrite(
    std::string_view playlist, const std::string& base,
    const std::function<std::string(const std::string&)>& localFor) const {
  return rewriteHlsPlaylist(playlist, base, localFor);
}

// A master playlist, or a media playlist with its end tag (a live one grows).
bool HlsPlaylistFormat::isFinal(const std::string& text) const {
  if (auto media = HlsMediaPlaylist::parse(text)) return media->complete;
  return text.find("#EXT-X-STREAM-INF") != std::string::npos;
}

std::string HlsPlaylistFormat::contentType() const {
  return "application/vnd.apple.mpegurl";
}
