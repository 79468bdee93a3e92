// The simulated engine's media catalog from arbitrary JSON: an error or a catalog, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimCatalog.h"
#include "platform/engine/sim/SimulatedEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Value value = Value::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr,
                                   /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  TestLoop loop;
  auto engine = SimulatedEngine::install();
  (void)SimCatalog::load(*engine, value);
  MediaEngine::setCurrent(nullptr);
  return 0;
}
