/*
 * Converts between raw bytes and their percent-encoded text. Unless the caller allows '%' itself,
 * encode escapes it too, so decode gives the original bytes back.
 */
#include "platform/Foundation/PercentEncoding.h"

#include <cstring>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isAsciiAlphaNumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

namespace PercentEncoding {

// '\0' is ruled out first because strchr also finds the terminator of its set.
bool isPathSegmentCharacter(char c) {
  return isAsciiAlphaNumeric(c) || (c != '\0' && std::strchr("-._~!$&'()*+,;=:@", c) != nullptr);
}

std::string encode(std::string_view text, std::string_view alsoAllowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (isPathSegmentCharacter(c) || alsoAllowed.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      // The unsigned byte keeps the table index in range: 0xE9 gives 14 and 9, where a signed char
      // could give a negative index.
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two characters after the '%', so "%4" at the end of the text is malformed.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace PercentEncoding
