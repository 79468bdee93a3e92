#pragma once

#include <memory>

#include "platform/net/HttpPlaylistFormat.h"

// HLS as the HTTP layer reads it: a body that starts "#EXTM3U" (after an optional byte order
// mark) is a playlist, rewritten with rewriteHlsPlaylist; a master playlist and a media
// playlist with its end tag cannot change. Every load the real engine opens reads HLS.
class HlsPlaylistFormat : public HttpPlaylistFormat {
 public:
  // The one instance, shared by every load.
  static std::shared_ptr<const HttpPlaylistFormat> shared();

  std::size_t sniffLength() const override;
  bool looksLikePlaylist(std::string_view start) const override;
  std::string rewrite(
      std::string_view playlist, const std::string& base,
      const std::function<std::string(const std::string&)>& localFor) const override;
  bool isFinal(const std::string& text) const override;
  std::string contentType() const override;
};
