#pragma once

#include <optional>
#include <string>
#include <vector>

// What an HLS master playlist offers: its renditions (EXT-X-MEDIA) and its variants
// (EXT-X-STREAM-INF), in the playlist's order, with every URI made absolute against the
// playlist's own URL. Lines it does not know are skipped; a rendition without a TYPE or a
// NAME, and a variant without a BANDWIDTH or a URI, are left out.
struct HlsMasterPlaylist {
  struct Rendition {
    enum class Type { Audio, Video, Subtitles, ClosedCaptions };
    Type type = Type::Audio;
    std::string groupID;
    std::string name;
    std::optional<std::string> language;
    // Absent for a rendition carried in the variant's own segments.
    std::optional<std::string> uri;
    bool isDefault = false;
    bool autoselect = false;
    bool forced = false;
  };
  struct Variant {
    double bandwidth = 0;
    double width = 0;
    double height = 0;
    std::string uri;
  };

  std::vector<Rendition> renditions;
  std::vector<Variant> variants;

  // Absent when `text` is not a master playlist (no "#EXTM3U" first, or a media playlist).
  static std::optional<HlsMasterPlaylist> parse(const std::string& text,
                                                const std::string& playlistURL);
  // `reference` resolved against `base` (RFC 3986); absent when either is not a URL.
  static std::optional<std::string> resolve(const std::string& base, const std::string& reference);
};
