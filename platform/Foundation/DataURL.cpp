/*
 * Turns the text of a data URL into the bytes it carries. dataURLContents cuts the text at the
 * scheme, the fragment and the first comma, then percent-decodes what follows the comma. Those
 * bytes are copied as they are or go through decodeBase64. A step that fails gives nullopt, so a
 * caller gets the whole payload or nothing.
 */
#include "platform/Foundation/DataURL.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/Foundation/Base64Digit.h"
#include "platform/Foundation/PercentEncoding.h"

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower is undefined for negative values, which a plain char may hold, hence the
           // casts.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Standard base64; padding may be left out, nothing may follow it, white space is skipped.
std::optional<NSData> decodeBase64(std::string_view text) {
  NSData bytes;
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int digit = base64Digit(c);
    if (digit < 0 || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++count == 4) {
      // Four digits make 24 bits, taken from the top: "TWFu" gives 0x4D, 0x61, 0x6E.
      bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
      bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A lone digit carries less than a byte; padding must fill the last group exactly.
  if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) return std::nullopt;
  // Two digits hold 12 bits and the low 4 are dropped: "TQ" is 1232, which gives 77.
  if (count == 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return bytes;
}

}  // namespace

std::optional<NSData> dataURLContents(std::string_view url) {
  if (!startsWithIgnoringCase(url, "data:")) return std::nullopt;
  url.remove_prefix(5);
  // Cut before the comma is looked for, so a comma inside the fragment does not count.
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  const auto comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view parameters = url.substr(0, comma);
  const auto decoded = PercentEncoding::decode(url.substr(comma + 1));
  if (!decoded) return std::nullopt;
  // The size check keeps the subtraction below from wrapping around.
  const bool base64 = parameters.size() >= 7 &&
                      startsWithIgnoringCase(parameters.substr(parameters.size() - 7), ";base64");
  if (base64) return decodeBase64(*decoded);
  return NSDataFromString(*decoded);
}
