#pragma once

#include <functional>
#include <string>
#include <string_view>

// Rewrites an HLS playlist so that every URI in it leads back to the HTTP layer: the URI
// lines (variants, segments) and the URI="..." attribute of every tag (EXT-X-MEDIA renditions,
// EXT-X-KEY and EXT-X-SESSION-KEY keys, EXT-X-MAP initialisation sections, I-frame playlists,
// parts and hints). Each URI is resolved against `base` (the URL the playlist was read from,
// after redirects) and handed to `localFor`, which answers the URL to write instead; a URI
// that cannot be resolved is handed over as the empty string. Everything else is kept as it
// stands, line by line ("\n" endings); a tag whose URI attribute is not closed is dropped,
// so no URI of the playlist reaches the reader unrewritten.
std::string rewriteHlsPlaylist(std::string_view playlist, const std::string& base,
                               const std::function<std::string(const std::string&)>& localFor);

// Whether `start` (the first bytes of a body) begins an HLS playlist ("#EXTM3U", after an
// optional UTF-8 byte order mark).
bool looksLikeHlsPlaylist(std::string_view start);
