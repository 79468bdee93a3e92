#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent-encoding of URL text (RFC 3986 section 2.1): a byte outside the allowed set
// becomes "%" and two uppercase hex digits.
namespace PercentEncoding {

// Characters that may appear in a path segment without escaping (unreserved, sub-delims,
// ":" and "@"). "/" is added by callers that keep segment separators.
bool isPathSegmentCharacter(char c);

// Escapes every byte of `text` that is neither a path-segment character nor listed in
// `alsoAllowed`.
std::string encode(std::string_view text, std::string_view alsoAllowed = {});

// Replaces each "%XX" escape by its byte. Absent when an escape is malformed.
std::optional<std::string> decode(std::string_view text);

}  // namespace PercentEncoding
