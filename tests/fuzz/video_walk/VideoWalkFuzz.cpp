// An element given an arbitrary `src` map (the input's first line, as JSON), then a walk
// of properties, commands, system events and clock advances drawn from the rest of the
// input; every invariant of the stress walk must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/VideoRandomWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string first = input.substr(0, newline);
  const Value source = Value::parse(first, nullptr, /*allow_exceptions=*/false);
  std::size_t next = newline == std::string::npos ? size : newline + 1;
  auto choose = [&](std::uint32_t bound) -> std::uint32_t {
    if (next >= size) return 0;
    return data[next++] % bound;
  };
  VideoRandomWalk walk(choose);
  walk.startWithSource(source.is_discarded() ? Value(first) : source);
  for (int steps = 0; next < size && steps < 400; ++steps) {
    if (auto problem = walk.step()) {
      std::fprintf(stderr, "%s: %s\n", walk.lastAction().c_str(), problem->c_str());
      std::abort();
    }
  }
  if (auto problem = walk.finishRound()) {
    std::fprintf(stderr, "end of the walk: %s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
