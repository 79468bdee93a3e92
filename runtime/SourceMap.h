#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A source map (version 3) of a bundle: where each place of the bundle came from in the
// sources it was made of. scripts/bundle writes one beside the bundle; the runtime reads it
// to name the source file, line and column in every stack it prints.
//
// The map's "mappings" are decoded once into segments per line of the bundle: each
// segment starts at a column and names a source, a line and a column there (or nothing,
// for generated code). Lines and columns are 1-based in the answers, as the engine's stack
// frames count them.
class SourceMap {
 public:
  struct Place {
    std::string source;  // the source's path, as the map's folder resolves it
    int line = 0;
    int column = 0;
  };

  // The map of a JSON text; `folder` is the folder the map's "sources" are relative to
  // (with "sourceRoot" in between). Absent, with the reason in `problem`, for a text that
  // is not a version 3 map or whose mappings do not decode.
  static std::optional<SourceMap> parse(std::string_view json, const std::string& folder,
                                        std::string* problem = nullptr);

  // Where the bundle's `line` and `column` (1-based) came from: the last segment of that
  // line starting at or before the column. Absent for a line the map does not cover or a
  // place of generated code.
  std::optional<Place> lookup(int line, int column) const;

  std::size_t sourceCount() const { return sources_.size(); }

 private:
  struct Segment {
    std::int32_t column;  // 0-based, in the bundle
    std::int32_t source;  // -1: generated code
    std::int32_t line;    // 0-based, in the source
    std::int32_t sourceColumn;
  };
  std::vector<std::string> sources_;
  std::vector<std::vector<Segment>> lines_;
};
