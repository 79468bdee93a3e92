/*
 * Splits a URI reference into its parts and checks the characters of each on the way.
 * parseURIReference cuts from the outside in: the fragment, the query, the scheme, the authority,
 * and what remains is the path. The small character predicates say what each part may hold, and
 * isEscapedRun applies them while letting "%XX" escapes through. The first part that breaks its
 * rule makes the whole result absent. Nothing is decoded or normalized, so compose can spell the
 * same text again.
 */
#include "platform/Foundation/URLParser.h"

#include <cstring>

#include "platform/Foundation/PercentEncoding.h"

namespace {

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// strchr would also match the terminator of `set`, so without the first test a zero byte would
// count as allowed.
bool isOneOf(char c, const char* set) {
  return c != '\0' && std::strchr(set, c) != nullptr;
}

bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || isOneOf(c, "-._~");
}
bool isSubDelim(char c) {
  return isOneOf(c, "!$&'()*+,;=");
}
bool isPathChar(char c) {
  return PercentEncoding::isPathSegmentCharacter(c) || c == '/';
}
bool isQueryChar(char c) {
  return isPathChar(c) || c == '?';
}
bool isUserInfoChar(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':';
}
bool isRegNameChar(char c) {
  return isUnreserved(c) || isSubDelim(c);
}

// True when every character of `text` is allowed by `allowed` or starts a "%XX" escape.
template <typename Predicate>
bool isEscapedRun(std::string_view text, Predicate allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // A '%' needs two hex digits after it within the text: "a%2" and "%zz" both fail.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
        return false;
      }
      i += 2;
    } else if (!allowed(text[i])) {
      return false;
    }
  }
  return true;
}

bool isScheme(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return false;
  for (char c : text) {
    if (!isAlpha(c) && !isDigit(c) && !isOneOf(c, "+-.")) return false;
  }
  return true;
}

// dec-octet "." dec-octet "." dec-octet "." dec-octet, each 0-255 without leading zeros.
bool isIPv4Address(std::string_view text) {
  int octets = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // Without a further dot the count is npos, which takes the rest. A trailing dot, as in
    // "1.2.3.", leaves an empty last octet and fails below.
    const std::string_view octet =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // The limit of three digits also keeps `value` at 999 or less, so the sum below cannot
    // overflow.
    if (octet.empty() || octet.size() > 3 || (octet.size() > 1 && octet[0] == '0')) return false;
    int value = 0;
    for (char c : octet) {
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++octets;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return octets == 4;
}

// Counts the 16-bit pieces of a colon-separated run of hex groups; the last group may be an
// IPv4 address (two pieces) when `ipv4Tail` allows it. Absent when a group is malformed.
std::optional<int> countIPv6Pieces(std::string_view text, bool ipv4Tail) {
  // Nothing on one side of "::" is valid and counts no pieces, as in "::1" or "fe80::".
  if (text.empty()) return 0;
  int pieces = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    const bool last = colon == std::string_view::npos;
    const std::string_view group = text.substr(start, last ? colon : colon - start);
    if (last && ipv4Tail && group.find('.') != std::string_view::npos) {
      if (!isIPv4Address(group)) return std::nullopt;
      return pieces + 2;
    }
    if (group.empty() || group.size() > 4) return std::nullopt;
    for (char c : group) {
      if (!isHexDigit(c)) return std::nullopt;
    }
    ++pieces;
    if (last) return pieces;
    start = colon + 1;
  }
}

// Without "::" exactly eight pieces are needed. With it the two sides are counted apart:
// "2001:db8::1" has 2 before and 1 after, and the gap stands for the other five.
bool isIPv6Address(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    const auto pieces = countIPv6Pieces(text, true);
    return pieces && *pieces == 8;
  }
  // The search resumes one character after the gap's start, not two, so that ":::" is also
  // refused.
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  const auto before = countIPv6Pieces(text.substr(0, gap), false);
  const auto after = countIPv6Pieces(text.substr(gap + 2), true);
  // "::" stands for at least one zero piece.
  return before && after && *before + *after <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view text) {
  // The shortest valid form has four characters, such as "v1.a".
  if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
  const std::size_t dot = text.find('.', 1);
  if (dot == std::string_view::npos || dot == 1 || dot + 1 == text.size()) return false;
  for (std::size_t i = 1; i < dot; ++i) {
    if (!isHexDigit(text[i])) return false;
  }
  for (std::size_t i = dot + 1; i < text.size(); ++i) {
    if (!isUserInfoChar(text[i])) return false;
  }
  return true;
}

// authority = [ userinfo "@" ] host [ ":" port ]
bool parseAuthority(std::string_view authority, URLParts& parts) {
  parts.hasAuthority = true;
  parts.authority = std::string(authority);
  // The first '@' ends the user info. A second one would fall into the host or port, where neither
  // check allows it.
  if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
    parts.userInfo = std::string(authority.substr(0, at));
    if (!isEscapedRun(parts.userInfo, isUserInfoChar)) return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view afterHost;
  if (!authority.empty() && authority[0] == '[') {
    // A bracketed literal is cut out before any search for the port, because its own colons would
    // otherwise be taken for the port's.
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view literal = authority.substr(1, close - 1);
    if (!isIPv6Address(literal) && !isIPvFuture(literal)) return false;
    host = authority.substr(0, close + 1);
    afterHost = authority.substr(close + 1);
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    afterHost = authority.substr(colon);
  }
  // A registered name also covers IPv4 addresses, which use only its characters.
  if (host.empty() || host[0] != '[') {
    if (!isEscapedRun(host, isRegNameChar)) return false;
  }
  if (!afterHost.empty()) {
    // After a bracketed host only a port may follow, so "[::1]x" fails. "host:" is accepted and
    // leaves the port empty.
    if (afterHost[0] != ':') return false;
    afterHost.remove_prefix(1);
    for (char c : afterHost) {
      if (!isDigit(c)) return false;
    }
    parts.port = std::string(afterHost);
  }
  parts.host = std::string(host);
  return true;
}

}  // namespace

std::string URLParts::compose() const {
  std::string text;
  if (!scheme.empty()) text += scheme + ":";
  if (hasAuthority) text += "//" + authority;
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  return text;
}

std::optional<URLParts> parseURIReference(std::string_view text) {
  if (text.empty()) return std::nullopt;
  URLParts parts;
  std::string_view rest = text;

  // The fragment goes first because it may contain '?': in "a#b?c" the fragment is "b?c" and there
  // is no query. Likewise the first '?' starts the query, and later ones belong to it.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    const std::string_view fragment = rest.substr(hash + 1);
    if (!isEscapedRun(fragment, isQueryChar)) return std::nullopt;
    parts.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    const std::string_view query = rest.substr(question + 1);
    if (!isEscapedRun(query, isQueryChar)) return std::nullopt;
    parts.query = std::string(query);
    rest = rest.substr(0, question);
  }

  // A colon before any slash ends a scheme. A relative reference cannot have one there,
  // since its first segment would read as a scheme.
  if (const std::size_t stop = rest.find_first_of(":/");
      stop != std::string_view::npos && rest[stop] == ':') {
    const std::string_view scheme = rest.substr(0, stop);
    // Text before such a colon that is no scheme fails the whole reference, as "1a:b" does; in
    // "a/b:c" the slash comes first, so the colon belongs to the path.
    if (!isScheme(scheme)) return std::nullopt;
    parts.scheme = std::string(scheme);
    rest.remove_prefix(stop + 1);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (!parseAuthority(rest.substr(0, slash), parts)) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  if (!isEscapedRun(rest, isPathChar)) return std::nullopt;
  parts.path = std::string(rest);
  return parts;
}
