/*
 * Reads the head of a reader's request into its method, target, Range value and whether the
 * connection must close after it, and splits a target into a load's path and a URL index. A
 * request line without two spaces yields a request with nothing filled in.
 */
#include "platform/net/HttpReaderRequest.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

HttpReaderRequest HttpReaderRequest::parse(const std::string& head) {
  HttpReaderRequest request;
  const auto lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const auto space = line.find(' ');
  // Searching from npos finds nothing, so a line without a first space has no second one either.
  const auto secondSpace = line.find(' ', space == std::string::npos ? space : space + 1);
  if (space == std::string::npos || secondSpace == std::string::npos) return request;
  request.method = line.substr(0, space);
  request.target = line.substr(space + 1, secondSpace - space - 1);
  request.close = line.substr(secondSpace + 1) == "HTTP/1.0";
  std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (at < head.size()) {
    auto end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string field = head.substr(at, end - at);
    // May step past the end of the head, which ends the loop.
    at = end + 2;
    const auto colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = lowercase(field.substr(0, colon));
    std::string value = field.substr(colon + 1);
    // A value of blanks only is erased whole, as the search then returns npos.
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (name == "range") request.range = value;
    if (name == "connection" && lowercase(value) == "close") request.close = true;
    // A request with a body is not one of a reader's; its connection is not kept.
    if (name == "content-length" && value != "0") request.close = true;
    if (name == "transfer-encoding") request.close = true;
  }
  return request;
}

// "/abc/12/seg.ts" gives path "abc" and index 12; the name is ignored. `index` is written only on
// success, `path` possibly before a false.
bool HttpReaderRequest::parseTarget(const std::string& target, std::string& path,
                                    std::size_t& index) {
  if (!target.starts_with('/')) return false;
  const auto first = target.find('/', 1);
  if (first == std::string::npos) return false;
  const auto second = target.find('/', first + 1);
  // Nine digits at most fit even a 32-bit unsigned long, so std::stoul cannot overflow, and an
  // empty number, on which it would throw, is refused.
  if (second == std::string::npos || second == first + 1 || second - first - 1 > 9) return false;
  path = target.substr(1, first - 1);
  const std::string number = target.substr(first + 1, second - first - 1);
  if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  index = std::stoul(number);
  return true;
}
