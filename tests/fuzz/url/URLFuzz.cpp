// The URL parser and the URL built on it, from arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Foundation/NSURL.h"
#include "platform/Foundation/URLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)parseURIReference(text);
  if (auto url = NSURL::URLWithString(text)) (void)NSURL::URLWithString(url->absoluteString());
  (void)NSURL::fileURLWithPath(text);
  return 0;
}
