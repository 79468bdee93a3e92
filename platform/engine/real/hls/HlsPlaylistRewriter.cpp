/*
 * Rewrites a playlist in a single pass, one trimmed line at a time. A URI line is replaced whole,
 * a line starting "#EXT" is walked attribute by attribute, and other comments are copied. Both
 * kinds of URI go through localURL, which resolves them and asks localFor for the replacement.
 */
#include "platform/engine/real/hls/HlsPlaylistRewriter.h"

#include <algorithm>
#include <optional>

#include "platform/net/HttpUrlParts.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::string localURL(std::string_view reference, const std::string& base,
                     const std::function<std::string(const std::string&)>& localFor) {
  auto resolved = HttpUrlParts::resolve(base, std::string(reference));
  return localFor(resolved.value_or(std::string()));
}

// A tag line with the value of each URI attribute rewritten (quoted or not, as readers
// accept both); absent when a quoted value is not closed.
std::optional<std::string> rewriteTag(
    std::string_view line, const std::string& base,
    const std::function<std::string(const std::string&)>& localFor) {
  const std::size_t colon = line.find(':');
  // A tag without a colon has no attributes and passes through unchanged.
  if (colon == std::string_view::npos) return std::string(line);
  std::string out(line.substr(0, colon + 1));
  std::size_t at = colon + 1;
  while (at < line.size()) {
    const std::size_t equals = line.find('=', at);
    // No further attribute: the rest is copied, as for the whole value of "#EXTINF:6.0,".
    if (equals == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    // The name is stripped for the comparison below, while the original characters are what gets
    // copied to the output.
    std::string_view name = line.substr(at, equals - at);
    while (!name.empty() && (name.front() == ' ' || name.front() == ',')) name.remove_prefix(1);
    name = trimmed(name);
    out.append(line.substr(at, equals + 1 - at));
    std::size_t valueStart = equals + 1;
    std::size_t valueEnd;
    std::size_t next;
    const bool quoted = valueStart < line.size() && line[valueStart] == '"';
    if (quoted) {
      ++valueStart;
      valueEnd = line.find('"', valueStart);
      if (valueEnd == std::string_view::npos) return std::nullopt;
      next = valueEnd + 1;
    } else {
      // npos is the largest size, so min() turns a missing comma into the end of the line.
      valueEnd = std::min(line.find(',', valueStart), line.size());
      next = valueEnd;
    }
    const std::string_view value = line.substr(valueStart, valueEnd - valueStart);
    const std::string written =
        name == "URI" ? localURL(trimmed(value), base, localFor) : std::string(value);
    // The quotes were left out of `value`, so they are put back here: URI="a.key" with the answer
    // "b" becomes URI="b".
    out += quoted ? "\"" + written + "\"" : written;
    // Whatever stands between the value and the next comma is kept as it is.
    const std::size_t comma = line.find(',', next);
    if (comma == std::string_view::npos) {
      out.append(line.substr(std::min(next, line.size())));
      break;
    }
    out.append(line.substr(next, comma + 1 - next));
    at = comma + 1;
  }
  return out;
}

}  // namespace

bool looksLikeHlsPlaylist(std::string_view start) {
  // Mark and tag take 3 + 7 bytes, so ten bytes of a body are enough to decide.
  if (start.starts_with(kByteOrderMark)) start.remove_prefix(kByteOrderMark.size());
  return start.starts_with("#EXTM3U");
}

std::string rewriteHlsPlaylist(std::string_view playlist, const std::string& base,
                               const std::function<std::string(const std::string&)>& localFor) {
  if (playlist.starts_with(kByteOrderMark)) playlist.remove_prefix(kByteOrderMark.size());
  std::string out;
  // Room for replacements longer than the originals; it saves reallocations and sets no limit.
  out.reserve(playlist.size() + playlist.size() / 2);
  while (!playlist.empty()) {
    const std::size_t end = playlist.find('\n');
    std::string_view line = trimmed(playlist.substr(0, end));
    // A last line without "\n" consumes the remainder, which ends the loop; it still gets a line
    // end in the output.
    playlist.remove_prefix(end == std::string_view::npos ? playlist.size() : end + 1);
    if (line.empty()) {
      out += '\n';
    } else if (line.front() != '#') {
      out += localURL(line, base, localFor);
      out += '\n';
    } else if (line.starts_with("#EXT")) {
      if (auto tag = rewriteTag(line, base, localFor)) {
        out += *tag;
        out += '\n';
      }
    } else {
      out.append(line);
      out += '\n';
    }
  }
  return out;
}
