// kavri-types: prints the TypeScript declarations of the script API (types/kavri.d.ts) to
// standard output. Needs neither the script engine's start nor a media engine.
#include <cstdio>

#include "runtime/ScriptApiDeclarations.h"

int main() {
  const std::string text = ScriptApiDeclarations::print();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
