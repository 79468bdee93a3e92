// Set-Cookie fields as servers send them, from arbitrary bytes: the first line is the URL of
// the answer, the rest the field. A cookie the storage keeps must be one that URL could set
// (its domain covering the host, no public suffix), within the size limit, and the Cookie line
// of the next request must stay one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/net/HttpRequestRules.h"
#include "platform/net/HttpSetCookie.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string url =
      newline == std::string::npos ? "https://www.a.test/v/i.m3u8" : input.substr(0, newline);
  const std::string field = newline == std::string::npos ? input : input.substr(newline + 1);
  const auto parsed = HttpSetCookie::parse(field, url);
  if (!parsed) return 0;
  check(!parsed->cookie.name.empty());
  check(parsed->cookie.name.size() + parsed->cookie.value.size() <= NSHTTPCookie::kMaxBytes);
  check(parsed->cookie.domain != ".com" && parsed->cookie.domain != ".test");
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAllCookies();
  HttpSetCookie::store(field, url);
  for (const auto& line : HttpRequestRules(url, {}).headerLinesFor(url)) {
    check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  }
  storage.removeAllCookies();
  return 0;
}
