/*
 * Finds the source map a bundle names, parses it into a table keyed by the bundle's URL, and
 * rewrites stack text through that table. Loading is the only step that changes the table, so it
 * must come before the stacks it should affect; mapping only reads. A failed load answers with a
 * sentence, while a frame that fails to map keeps its text.
 */
#include "runtime/StackMapper.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Foundation/DataURL.h"
#include "platform/Foundation/NSURL.h"

namespace {

// The URL of the last source-map comment of `source`, within its last lines.
std::optional<std::string> mappingURL(const std::string& source) {
  constexpr std::string_view kMarkers[] = {"//# sourceMappingURL=", "//@ sourceMappingURL="};
  std::size_t best = std::string::npos;
  std::size_t length = 0;
  for (auto marker : kMarkers) {
    const auto at = source.rfind(marker);
    // npos is the largest size value, so without its own test no first match could ever count as
    // later.
    if (at != std::string::npos && (best == std::string::npos || at > best)) {
      best = at;
      length = marker.size();
    }
  }
  if (best == std::string::npos) return std::nullopt;
  // Only a comment that starts its line and is followed by nothing but blank lines.
  if (best > 0 && source[best - 1] != '\n') return std::nullopt;
  const auto end = source.find_first_of("\r\n", best);
  if (end != std::string::npos && source.find_first_not_of(" \t\r\n", end) != std::string::npos) {
    return std::nullopt;
  }
  // With no line break after the comment, the count stays npos and substr takes the rest of the
  // text.
  std::string url =
      source.substr(best + length, end == std::string::npos ? end : end - best - length);
  while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.pop_back();
  if (url.empty()) return std::nullopt;
  return url;
}

}  // namespace

std::optional<std::string> StackMapper::load(const std::string& source,
                                             const std::string& sourceURL) {
  // Erased before anything can fail, so a reloaded bundle never keeps its old map; emplace below
  // would also not replace an existing entry.
  maps_.erase(sourceURL);
  const auto url = mappingURL(source);
  if (!url) return std::nullopt;
  const auto bundle = NSURL::URLWithString(sourceURL);
  // Stays empty for a script that is not a file; an inline map still loads then, with an empty
  // folder.
  const std::string bundlePath = bundle && bundle->isFileURL() ? bundle->path() : std::string();
  const std::string folder = std::filesystem::path(bundlePath).parent_path().string();
  std::string text;
  std::string mapFolder = folder;
  if (url->starts_with("data:")) {
    auto bytes = dataURLContents(*url);
    if (!bytes) return "the inline source map is not a data URL that decodes";
    text.assign(bytes->begin(), bytes->end());
  } else {
    if (url->find("://") != std::string::npos) {
      return "the source map " + *url + " is not a file beside the bundle";
    }
    if (bundlePath.empty()) return "the bundle is not a file, so its source map cannot be found";
    const auto mapPath = (std::filesystem::path(folder) / *url).lexically_normal();
    std::ifstream file(mapPath, std::ios::binary);
    if (!file) return "cannot read the source map " + mapPath.string();
    std::ostringstream read;
    read << file.rdbuf();
    text = read.str();
    // Sources resolve against the map's own folder: "maps/main.map" beside /app/main.jsbundle
    // gives /app/maps.
    mapFolder = mapPath.parent_path().string();
  }
  std::string problem;
  auto map = SourceMap::parse(text, mapFolder, &problem);
  if (!map) return "the source map of " + sourceURL + " cannot be used: " + problem;
  maps_.emplace(sourceURL, std::move(*map));
  return std::nullopt;
}

std::optional<std::string> StackMapper::mapPlace(const std::string& place) const {
  // url:line:column, the URL holding colons of its own.
  const auto columnColon = place.rfind(':');
  // A colon at 0 would make columnColon - 1 wrap round to npos and search the whole text again.
  if (columnColon == std::string::npos || columnColon == 0) return std::nullopt;
  const auto lineColon = place.rfind(':', columnColon - 1);
  if (lineColon == std::string::npos) return std::nullopt;
  const std::string url = place.substr(0, lineColon);
  auto found = maps_.find(url);
  if (found == maps_.end()) return std::nullopt;
  int line = 0;
  int column = 0;
  try {
    std::size_t used = 0;
    const std::string lineText = place.substr(lineColon + 1, columnColon - lineColon - 1);
    line = std::stoi(lineText, &used);
    // stoi stops quietly at the first character it cannot use: "12x" gives 12 with used at 2 of 3,
    // so it is refused. Empty or overflowing numbers throw instead.
    if (used != lineText.size()) return std::nullopt;
    const std::string columnText = place.substr(columnColon + 1);
    column = std::stoi(columnText, &used);
    if (used != columnText.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto mapped = found->second.lookup(line, column);
  if (!mapped) return std::nullopt;
  return mapped->source + ":" + std::to_string(mapped->line) + ":" + std::to_string(mapped->column);
}

std::string StackMapper::mapStack(const std::string& stack) const {
  if (maps_.empty()) return stack;
  std::string result;
  std::size_t start = 0;
  // The equal case keeps a final newline: for "a\n" the second round starts at 2, adds an empty
  // frame and ends.
  while (start <= stack.size()) {
    auto end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    const std::string frame = stack.substr(start, end - start);
    const auto at = frame.rfind('@');
    // Without an '@' the whole line is tried as a place.
    const std::size_t placeStart = at == std::string::npos ? 0 : at + 1;
    auto mapped = mapPlace(frame.substr(placeStart));
    result += mapped ? frame.substr(0, placeStart) + *mapped : frame;
    if (end == stack.size()) break;
    result += '\n';
    start = end + 1;
  }
  return result;
}
