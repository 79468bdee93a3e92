#pragma once

#include <string>

// The reference page of the script API (docs/script-reference.md), in Markdown: for every
// registered element, each property with its type, unit, default and meaning; each event
// with the keys of its payload; each command with its arguments and their units, its
// answer and its rejection codes; the shapes the payloads name; the filter names; and the
// topics that span several of them (units, a crop window's time bases, saving, keys).
// Types, keys and codes are read from the view managers' declarations, as the TypeScript
// declarations are (ScriptApiDeclarations); units, defaults and meanings from
// ScriptApiNotes. Printed by `kavri-types --reference`.
class ScriptApiReference {
 public:
  static std::string print();
};
