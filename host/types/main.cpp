// kavri-types: prints the TypeScript declarations of the script API (types/kavri.d.ts) to
// standard output, or with --reference its reference page (docs/script-reference.md). Needs
// neither the script engine's start nor a media engine.
#include <cstdio>
#include <cstring>

#include "runtime/ScriptApiDeclarations.h"
#include "runtime/ScriptApiReference.h"

int main(int argc, char* argv[]) {
  const bool reference = argc == 2 && std::strcmp(argv[1], "--reference") == 0;
  if (argc > 1 && !reference) {
    std::fputs("usage: kavri-types [--reference]\n", stderr);
    return 2;
  }
  const std::string text =
      reference ? ScriptApiReference::print() : ScriptApiDeclarations::print();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
