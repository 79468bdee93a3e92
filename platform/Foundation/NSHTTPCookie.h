#pragma once

#include <cstddef>
#include <string>

#include "platform/Foundation/NSURL.h"

// One cookie as a cookie jar keeps it. `domain` with a leading "." (or any domain set by a
// server's Domain attribute) also matches its subdomains; without one it matches that host
// only. `path` defaults to "/".
struct NSHTTPCookie {
  // The most a cookie's name and value may hold together, in bytes: larger ones are not kept.
  static constexpr std::size_t kMaxBytes = 4096;

  std::string name;
  std::string value;
  std::string domain;
  std::string path = "/";
  bool secure = false;  // sent over https only

  // True when this cookie goes with a request for `url` (RFC 6265 section 5.4: domain match,
  // path match, secure only over https).
  bool matchesURL(const NSURL& url) const;

  bool operator==(const NSHTTPCookie&) const = default;
};
