#include "runtime/SourceMap.h"

#include <algorithm>
#include <filesystem>

#include "platform/Foundation/Base64Digit.h"
#include "platform/core/Value.h"

namespace {

// Reads one base64 VLQ number at `at`: five bits a digit, least significant first, the
// sixth bit saying another digit follows; the lowest bit of the result is the sign.
bool readVlq(std::string_view text, std::size_t& at, std::int64_t& number) {
  std::uint64_t value = 0;
  int shift = 0;
  for (;;) {
    if (at >= text.size() || shift > 60) return false;
    const int digit = base64Digit(text[at]);
    if (digit < 0) return false;
    ++at;
    value |= static_cast<std::uint64_t>(digit & 31) << shift;
    shift += 5;
    if (!(digit & 32)) break;
  }
  const auto magnitude = static_cast<std::int64_t>(value >> 1);
  number = (value & 1) ? -magnitude : magnitude;
  return true;
}

bool fail(std::string* problem, const std::string& why) {
  if (problem) *problem = why;
  return false;
}

}  // namespace

std::optional<SourceMap> SourceMap::parse(std::string_view json, const std::string& folder,
                                          std::string* problem) {
  const Value map = Value::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (!map.is_object() || map.value("version", Value()) != Value(3)) {
    fail(problem, "not a version 3 source map");
    return std::nullopt;
  }
  const Value& sources = map.contains("sources") ? map["sources"] : Value();
  const Value& mappings = map.contains("mappings") ? map["mappings"] : Value();
  if (!sources.is_array() || !mappings.is_string()) {
    fail(problem, "a source map needs \"sources\" and \"mappings\"");
    return std::nullopt;
  }
  SourceMap result;
  const std::string root =
      map.value("sourceRoot", Value()).is_string() ? map["sourceRoot"].get<std::string>() : "";
  for (const auto& source : sources) {
    std::string name = source.is_string() ? source.get<std::string>() : std::string();
    std::filesystem::path path(root.empty() ? name : root + "/" + name);
    if (path.is_relative() && !name.empty()) path = std::filesystem::path(folder) / path;
    result.sources_.push_back(path.lexically_normal().string());
  }

  // Each ";" starts the next line of the bundle; "," separates its segments. A segment is
  // 1, 4 or 5 numbers, each relative to the same number of the segment before (the column
  // to the one before on the same line only).
  const std::string_view text = mappings.get_ref<const std::string&>();
  std::size_t at = 0;
  std::int64_t source = 0, line = 0, sourceColumn = 0;
  result.lines_.emplace_back();
  std::int64_t column = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ';') {
      result.lines_.emplace_back();
      column = 0;
      ++at;
      continue;
    }
    if (c == ',') {
      ++at;
      continue;
    }
    std::int64_t fields[5] = {};
    int count = 0;
    while (at < text.size() && text[at] != ',' && text[at] != ';') {
      if (count == 5 || !readVlq(text, at, fields[count])) {
        fail(problem, "the mappings do not decode at character " + std::to_string(at));
        return std::nullopt;
      }
      ++count;
    }
    if (count != 1 && count != 4 && count != 5) {
      fail(problem, "a segment of the mappings has " + std::to_string(count) + " numbers");
      return std::nullopt;
    }
    column += fields[0];
    Segment segment{static_cast<std::int32_t>(column), -1, 0, 0};
    if (count >= 4) {
      source += fields[1];
      line += fields[2];
      sourceColumn += fields[3];
      if (source < 0 || source >= static_cast<std::int64_t>(result.sources_.size()) || line < 0 ||
          sourceColumn < 0 || column < 0) {
        fail(problem, "a segment of the mappings points outside the sources");
        return std::nullopt;
      }
      segment = Segment{static_cast<std::int32_t>(column), static_cast<std::int32_t>(source),
                        static_cast<std::int32_t>(line), static_cast<std::int32_t>(sourceColumn)};
    }
    result.lines_.back().push_back(segment);
  }
  // Segments of a line are in column order in what bundlers write; sorting keeps a lookup
  // right for a map that is not.
  for (auto& segments : result.lines_) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.column < b.column; });
  }
  return result;
}

std::optional<SourceMap::Place> SourceMap::lookup(int line, int column) const {
  if (line < 1 || static_cast<std::size_t>(line) > lines_.size()) return std::nullopt;
  const auto& segments = lines_[static_cast<std::size_t>(line - 1)];
  const std::int32_t wanted = std::max(0, column - 1);
  auto after =
      std::upper_bound(segments.begin(), segments.end(), wanted,
                       [](std::int32_t value, const Segment& s) { return value < s.column; });
  if (after == segments.begin()) return std::nullopt;
  const Segment& segment = *std::prev(after);
  if (segment.source < 0) return std::nullopt;
  return Place{sources_[static_cast<std::size_t>(segment.source)], segment.line + 1,
               segment.sourceColumn + 1};
}
