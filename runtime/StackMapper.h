#pragma once

#include <map>
#include <optional>
#include <string>

#include "runtime/SourceMap.h"

// Names the sources in the script's stacks. A bundle that ends with a source-map comment
// ("//# sourceMappingURL=main.jsbundle.map", a path relative to the bundle, or an inline
// "data:" URL) has its map read when it is evaluated; every frame of a stack that points
// into that bundle ("format@file:///app/main.jsbundle:60:15") is then written with the
// place in its source ("format@/app/src/debug.ts:7:5"). Frames of other scripts, of native
// code, or places the map does not cover stay as the engine wrote them.
class StackMapper {
 public:
  // Reads the map the bundle `source` names, for frames of `sourceURL`. Answers why a map
  // the bundle names cannot be used (nothing when it names none, or the map was read).
  std::optional<std::string> load(const std::string& source, const std::string& sourceURL);

  // `stack` with each frame, one a line, mapped.
  std::string mapStack(const std::string& stack) const;
  // One frame's place "url:line:column" mapped to "source:line:column"; absent when it is
  // not a place of a bundle with a map.
  std::optional<std::string> mapPlace(const std::string& place) const;

  bool hasMaps() const { return !maps_.empty(); }

 private:
  std::map<std::string, SourceMap> maps_;  // by the bundle's URL
};
