/*
 * Reads the numbers out of Range and Content-Range values and writes bodiless answers, holding no
 * state; malformed input yields 0 or nothing rather than an error.
 */
#include "platform/net/HttpLayerAnswers.h"

#include <cstdlib>

namespace HttpLayerAnswers {

std::uint64_t firstByteOf(const std::string& range) {
  if (!range.starts_with("bytes=")) return 0;
  char* rest = nullptr;
  const unsigned long long first = std::strtoull(range.c_str() + 6, &rest, 10);
  // The digits must run up to the dash: "bytes=100-199" gives 100, "bytes=100" gives 0.
  return rest && *rest == '-' ? first : 0;
}

std::optional<std::uint64_t> lastByteOf(const std::string& range) {
  const auto dash = range.find('-');
  if (!range.starts_with("bytes=") || dash == std::string::npos || dash + 1 >= range.size()) {
    return std::nullopt;
  }
  char* rest = nullptr;
  const unsigned long long last = std::strtoull(range.c_str() + dash + 1, &rest, 10);
  // A list such as "bytes=0-99,200-299" stops at the comma and counts as having no end, as does a
  // reversed "bytes=200-100".
  if (!rest || *rest != '\0' || last < firstByteOf(range)) return std::nullopt;
  return last;
}

std::optional<std::uint64_t> totalOf(const std::string& contentRange) {
  const auto slash = contentRange.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  char* rest = nullptr;
  const unsigned long long total = std::strtoull(contentRange.c_str() + slash + 1, &rest, 10);
  if (rest == contentRange.c_str() + slash + 1 || *rest != '\0') return std::nullopt;
  return total;
}

bool isFieldText(const std::string& text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

const char* reasonPhrase(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 502:
      return "Bad Gateway";
    default:
      return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "OK";
  }
}

std::string emptyAnswer(long status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
         "\r\nContent-Length: 0\r\n\r\n";
}

}  // namespace HttpLayerAnswers
