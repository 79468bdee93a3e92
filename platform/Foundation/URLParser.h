#pragma once

#include <optional>
#include <string>
#include <string_view>

// The pieces of a URI reference as they appear in its text (still percent-encoded).
struct URLParts {
  std::string scheme;  // as written; empty for a relative reference
  bool hasAuthority = false;
  std::string authority;  // everything between "//" and the path
  std::string userInfo;
  std::string host;  // an IP literal keeps its brackets
  std::string port;  // digits only, possibly empty
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The text these parts spell.
  std::string compose() const;
};

// Splits `text` into its parts when it is a URI reference by the grammar of RFC 3986
// (a URI with a scheme, or a relative reference). Absent for anything else, and for the
// empty string, which names no resource. Only ASCII is accepted: every other byte must
// arrive percent-encoded. IPv6 zone identifiers are not accepted.
std::optional<URLParts> parseURIReference(std::string_view text);
