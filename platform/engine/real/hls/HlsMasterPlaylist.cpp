/*
 * Reads a master playlist in one pass over its lines, splitting tags into attribute maps and
 * resolving URIs with libcurl's URL parser. A variant spans two lines: its tag fills a pending
 * variant, and the next line that does not start with "#" supplies the URI and completes it. Tags
 * that mark a media playlist are noted on the way and void the whole result at the end.
 */
#include "platform/engine/real/hls/HlsMasterPlaylist.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The attributes of a tag line ("TYPE=AUDIO,NAME=\"A, b\""): quoted values lose their
// quotes and may hold commas.
std::map<std::string, std::string> attributes(const std::string& list) {
  std::map<std::string, std::string> result;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t equals = list.find('=', at);
    if (equals == std::string::npos) break;
    std::string name = list.substr(at, equals - at);
    std::string value;
    std::size_t next = equals + 1;
    if (next < list.size() && list[next] == '"') {
      const std::size_t close = list.find('"', next + 1);
      // An unclosed quote ends the reading, but the attributes found before it are kept.
      if (close == std::string::npos) break;
      value = list.substr(next + 1, close - next - 1);
      next = close + 1;
    } else {
      const std::size_t comma = list.find(',', next);
      value = list.substr(next, comma == std::string::npos ? std::string::npos : comma - next);
      next = comma == std::string::npos ? list.size() : comma;
    }
    result[name] = value;
    // After an unquoted value `next` is already at the comma; after a quoted one this skips
    // whatever follows the closing quote. In "TYPE=AUDIO,NAME=..." the comma is at 10, so the next
    // name starts at 11.
    at = list.find(',', next);
    if (at == std::string::npos) break;
    ++at;
  }
  return result;
}

std::optional<std::string> attribute(const std::map<std::string, std::string>& map,
                                     const char* name) {
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
  std::size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : line.substr(start);
}

// A decimal integer attribute (BANDWIDTH, a RESOLUTION's sides) as a number; one that is
// negative, not finite or beyond any real stream (1e15) reads as 0, unknown.
double decimalOf(const std::string& text) {
  // strtod stops at the first character that is not part of a number and gives 0 when there is
  // none, so text without a number also reads as unknown.
  const double number = std::strtod(text.c_str(), nullptr);
  return std::isfinite(number) && number > 0 && number < 1e15 ? number : 0;
}

}  // namespace

std::optional<std::string> HlsMasterPlaylist::resolve(const std::string& base,
                                                      const std::string& reference) {
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  std::optional<std::string> result;
  char* text = nullptr;
  // Setting a URL on a handle that already holds one resolves the new one against it, so the base
  // has to go in before the reference.
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    result = text;
  }
  // libcurl allocates the text, so it goes back through curl_free, which accepts the null left by
  // a failed step.
  curl_free(text);
  curl_url_cleanup(url);
  return result;
}

std::optional<HlsMasterPlaylist> HlsMasterPlaylist::parse(const std::string& text,
                                                          const std::string& playlistURL) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  // A byte order mark may come first.
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  if (trimmed(line) != "#EXTM3U") return std::nullopt;
  HlsMasterPlaylist playlist;
  std::optional<Variant> pendingVariant;
  bool media = false;
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty()) continue;
    if (line.rfind("#EXT-X-MEDIA:", 0) == 0) {
      const auto map = attributes(line.substr(13));
      const auto type = attribute(map, "TYPE");
      const auto name = attribute(map, "NAME");
      if (!type || !name) continue;
      Rendition rendition;
      if (*type == "AUDIO") {
        rendition.type = Rendition::Type::Audio;
      } else if (*type == "VIDEO") {
        rendition.type = Rendition::Type::Video;
      } else if (*type == "SUBTITLES") {
        rendition.type = Rendition::Type::Subtitles;
      } else if (*type == "CLOSED-CAPTIONS") {
        rendition.type = Rendition::Type::ClosedCaptions;
      } else {
        continue;
      }
      rendition.groupID = attribute(map, "GROUP-ID").value_or("");
      rendition.name = *name;
      rendition.language = attribute(map, "LANGUAGE");
      // A URI that does not resolve leaves the field absent, just as if the tag had none.
      if (auto uri = attribute(map, "URI")) rendition.uri = resolve(playlistURL, *uri);
      // An absent attribute compares unequal to "YES", so it reads as false; the comparison is
      // case-sensitive.
      rendition.isDefault = attribute(map, "DEFAULT") == "YES";
      rendition.autoselect = attribute(map, "AUTOSELECT") == "YES";
      rendition.forced = attribute(map, "FORCED") == "YES";
      playlist.renditions.push_back(std::move(rendition));
    } else if (line.rfind("#EXT-X-STREAM-INF:", 0) == 0) {
      const auto map = attributes(line.substr(18));
      // A new tag discards a variant still waiting for its URI, even when the new tag lacks a
      // BANDWIDTH; otherwise the next URI would go to the older tag.
      pendingVariant.reset();
      const auto bandwidth = attribute(map, "BANDWIDTH");
      if (!bandwidth) continue;
      Variant variant;
      variant.bandwidth = decimalOf(*bandwidth);
      if (auto resolution = attribute(map, "RESOLUTION")) {
        // "1920x1080" gives 1920 and 1080; without an "x" both sides stay 0, unknown.
        const std::size_t x = resolution->find('x');
        if (x != std::string::npos) {
          variant.width = decimalOf(resolution->substr(0, x));
          variant.height = decimalOf(resolution->substr(x + 1));
        }
      }
      pendingVariant = variant;
    } else if (line.rfind("#EXTINF", 0) == 0 || line.rfind("#EXT-X-TARGETDURATION", 0) == 0) {
      media = true;
    } else if (line[0] != '#' && pendingVariant) {
      if (auto uri = resolve(playlistURL, line)) {
        pendingVariant->uri = *uri;
        playlist.variants.push_back(*pendingVariant);
      }
      // Cleared even when the URI did not resolve, so a later URI line cannot be taken for this
      // tag's.
      pendingVariant.reset();
    }
  }
  // Text with the header but no media tags and no variants still gives a playlist, an empty one.
  if (media) return std::nullopt;
  return playlist;
}
