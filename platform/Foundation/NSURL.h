#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/Foundation/URLParser.h"

// A URL as the platform models it: an immutable value built from text that is a valid
// URI reference (RFC 3986), or from a file-system path. Two URLs are equal when their
// texts are equal, exactly as written (no case folding, no normalisation).
class NSURL {
 public:
  // Absent when `string` is not a URI reference (a space, a non-ASCII byte, a malformed
  // "%" escape, a bad host or port...) and for the empty string. A relative reference such
  // as "clip.mp4" is valid and has no scheme.
  static std::optional<NSURL> URLWithString(const std::string& string);

  // A "file://" URL for `path`, which never fails. A relative path is resolved against the
  // current directory (lexically, without touching "." or ".."); the empty path names the
  // current directory. A path that ends with "/" or names an existing directory gets a
  // trailing "/". Bytes outside the path characters are percent-encoded.
  static NSURL fileURLWithPath(const std::string& path);

  // The text of the URL.
  const std::string& absoluteString() const { return string_; }
  // Lowercased; empty for a relative reference.
  std::string scheme() const;
  // Percent-decoded, without the brackets of an IP literal; empty without an authority.
  std::string host() const;
  // Absent when the URL names no port or one above 65535.
  std::optional<int> port() const;
  // Percent-decoded, without query and fragment; a trailing "/" is dropped except for "/".
  std::string path() const;
  // As written (still percent-encoded); absent without "?", empty for a bare "?".
  const std::optional<std::string>& query() const { return parts_.query; }
  const std::optional<std::string>& fragment() const { return parts_.fragment; }
  bool isFileURL() const { return scheme() == "file"; }

  // The last segment of the path, percent-decoded; "/" for the root, empty for no path.
  std::string lastPathComponent() const;
  // The text after the last "." of the last path component; empty when there is none or
  // the only dot starts the name (".hidden").
  std::string pathExtension() const;

  // This URL with `component` (percent-encoded, its slashes kept as separators) appended
  // to the path; query and fragment stay.
  NSURL URLByAppendingPathComponent(const std::string& component) const;
  // This URL with the last path segment removed, keeping the "/" before it ("/a/b" gives
  // "/a/"); the root stays the root and a lone relative segment gives "./".
  NSURL URLByDeletingLastPathComponent() const;

  bool operator==(const NSURL& other) const { return string_ == other.string_; }

 private:
  explicit NSURL(URLParts parts);
  NSURL withPath(std::string rawPath) const;
  // The raw path without one trailing "/" (the root stays "/").
  std::string_view trimmedRawPath() const;

  URLParts parts_;
  std::string string_;
};

std::ostream& operator<<(std::ostream& out, const NSURL& url);
