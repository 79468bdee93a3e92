// Percent encoding: decoding arbitrary text, and encoding then decoding gives the text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Foundation/PercentEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)PercentEncoding::decode(text);
  const std::string encoded = PercentEncoding::encode(text, "/:");
  const auto decoded = PercentEncoding::decode(encoded);
  if (!decoded || *decoded != text) std::abort();
  return 0;
}
