#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Foundation/NSHTTPCookie.h"
#include "platform/Foundation/NSURL.h"

class AVURLAsset;

// Where the FFmpeg libraries read an asset from, copied out of the asset on the main queue so
// that a worker can open it. Header fields and cookies are secrets: nothing that holds a
// source writes them to a log.
struct FfmpegSource {
  enum class Kind { File, Network, Unsupported };

  Kind kind = Kind::Unsupported;
  NSURL url;
  // What avformat opens: "file:" and the decoded path for a file URL, the URL otherwise.
  std::string location;
  // Header fields to send (names and values that would break the request are left out).
  std::map<std::string, std::string> headers;
  // The asset's cookies that go with a request for its URL.
  std::vector<NSHTTPCookie> cookies;

  // The source of `asset`: its URL and, for http and https, its header fields and the
  // cookies of its options. Main queue.
  static FfmpegSource fromAsset(const AVURLAsset& asset);

  // The cookies as avformat's http client takes them (its "cookies" option): one line per
  // cookie in Set-Cookie form. The client sends a cookie to each request, redirects
  // included, whose path starts with the cookie's path and whose host, with its port when
  // the URL names one, ends with the cookie's domain. So every cookie gets a line for this
  // URL's host and port, and a domain cookie (leading dot) also one for its subdomains.
  std::string cookieLines() const;
  static FfmpegSource fromURL(const NSURL& url);
};
