/*
 * Builds URLs from text or file paths and answers questions about their parts. The parts stay
 * percent-encoded as stored and are decoded only when read, so an edited URL keeps its original
 * escapes. The appending and deleting methods work on that raw path and pass it to withPath, which
 * copies the other parts and composes the text anew.
 */
#include "platform/Foundation/NSURL.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Foundation/PercentEncoding.h"

// The text is composed from the stored parts, not from the moved-from argument; this needs parts_
// to be declared before string_.
NSURL::NSURL(URLParts parts) : parts_(std::move(parts)), string_(parts_.compose()) {}

std::optional<NSURL> NSURL::URLWithString(const std::string& string) {
  auto parts = parseURIReference(string);
  if (!parts) return std::nullopt;
  return NSURL(std::move(*parts));
}

NSURL NSURL::fileURLWithPath(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    std::error_code error;
    std::string base = std::filesystem::current_path(error).string();
    if (error || base.empty()) base = "/";
    if (base.back() != '/') base += '/';
    absolute = base + absolute;
  }
  if (absolute.back() != '/') {
    std::error_code error;
    // The error code overload keeps a failed lookup from throwing; a path that does not exist
    // simply gets no slash.
    if (std::filesystem::is_directory(absolute, error)) absolute += '/';
  }
  URLParts parts;
  parts.scheme = "file";
  parts.hasAuthority = true;
  parts.path = PercentEncoding::encode(absolute, "/");
  return NSURL(std::move(parts));
}

std::string NSURL::scheme() const {
  std::string lower = parts_.scheme;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

std::string NSURL::host() const {
  const std::string& host = parts_.host;
  // "[::1]" gives "::1".
  if (!host.empty() && host.front() == '[') return host.substr(1, host.size() - 2);
  return PercentEncoding::decode(host).value_or(host);
}

std::optional<int> NSURL::port() const {
  const std::string& digits = parts_.port;
  if (digits.empty()) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Stopping here also keeps a long run of digits from overflowing.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<int>(value);
}

// Drops one slash at most: "/a//" becomes "/a/". The view points into this URL's own path, so it
// must not outlive the URL.
std::string_view NSURL::trimmedRawPath() const {
  std::string_view raw = parts_.path;
  if (raw.size() > 1 && raw.back() == '/') raw.remove_suffix(1);
  return raw;
}

std::string NSURL::path() const {
  const std::string_view raw = trimmedRawPath();
  // The parser has checked every escape, so decoding cannot fail.
  return PercentEncoding::decode(raw).value_or(std::string(raw));
}

std::string NSURL::lastPathComponent() const {
  const std::string_view raw = trimmedRawPath();
  if (raw == "/") return "/";
  const std::size_t slash = raw.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? raw : raw.substr(slash + 1);
  // Decoded per segment, so an escaped "/" stays inside its component.
  return PercentEncoding::decode(last).value_or(std::string(last));
}

std::string NSURL::pathExtension() const {
  const std::string name = lastPathComponent();
  const std::size_t dot = name.rfind('.');
  // "archive.tar.gz" gives "gz"; a name that ends with its dot gives the empty string.
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

NSURL NSURL::withPath(std::string rawPath) const {
  URLParts parts = parts_;
  parts.path = std::move(rawPath);
  return NSURL(std::move(parts));
}

NSURL NSURL::URLByAppendingPathComponent(const std::string& component) const {
  std::string_view trimmed = component;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
  std::string encoded = PercentEncoding::encode(trimmed, "/");

  std::string path = parts_.path;
  // This applies only when there is no scheme, authority or path. An encoded "a:b/c:d" becomes
  // "a%3Ab/c:d": later segments may keep their colons.
  if (path.empty() && !parts_.hasAuthority && parts_.scheme.empty()) {
    // The first segment of a relative reference must not hold a colon, or it would read
    // as a scheme.
    const std::size_t firstEnd = std::min(encoded.find('/'), encoded.size());
    std::string first = encoded.substr(0, firstEnd);
    std::string escaped;
    for (char c : first) escaped += c == ':' ? std::string("%3A") : std::string(1, c);
    encoded = escaped + encoded.substr(firstEnd);
  } else if (path.empty() ? parts_.hasAuthority : path.back() != '/') {
    path += '/';
  }
  return withPath(path + encoded);
}

NSURL NSURL::URLByDeletingLastPathComponent() const {
  // The trailing slash goes first, so "/a/b/" loses "b" and gives "/a/", not itself.
  const std::string_view raw = trimmedRawPath();
  if (raw.empty() || raw == "/") return *this;
  const std::size_t slash = raw.rfind('/');
  if (slash == std::string_view::npos) return withPath("./");
  return withPath(std::string(raw.substr(0, slash + 1)));
}

std::ostream& operator<<(std::ostream& out, const NSURL& url) {
  return out << url.absoluteString();
}
