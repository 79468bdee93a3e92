#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How the HTTP layer recognises and rewrites the playlists of a streaming format, so that
// every URI a playlist names leads back to the layer. The layer knows no playlist syntax of
// its own: the engine gives each load the format it reads (HlsPlaylistFormat for HLS).
// Called on the layer's connection threads, at any time and from several at once: an
// implementation keeps no state.
class HttpPlaylistFormat {
 public:
  virtual ~HttpPlaylistFormat() = default;

  // How many bytes of a body the layer gathers before it asks looksLikePlaylist.
  virtual std::size_t sniffLength() const = 0;
  // Whether `start` (the first bytes of a body, sniffLength() of them unless the body is
  // shorter) begins a playlist.
  virtual bool looksLikePlaylist(std::string_view start) const = 0;
  // `playlist` with every URI resolved against `base` (the URL it was read from, after
  // redirects) and replaced by what `localFor` answers for it (the empty string stands for
  // a URI that could not be resolved).
  virtual std::string rewrite(
      std::string_view playlist, const std::string& base,
      const std::function<std::string(const std::string&)>& localFor) const = 0;
  // Whether a playlist's text cannot change (a live one grows and is read anew each time).
  virtual bool isFinal(const std::string& text) const = 0;
  // The Content-Type of a rewritten playlist's answer.
  virtual std::string contentType() const = 0;
};
