#pragma once

#include <optional>
#include <string>

#include "platform/Foundation/NSHTTPCookie.h"

// A response's Set-Cookie field as the shared cookie storage keeps it (RFC 6265 section 5.2
// and 5.3): the cookie's name and value, its Domain (which must cover the host that set it;
// otherwise the cookie is ignored), its Path (by default the folder of the request's path)
// and Secure. A cookie whose Max-Age is zero or less, or whose Expires lies in the past,
// removes the stored cookie of the same name, domain and path.
struct HttpSetCookie {
  NSHTTPCookie cookie;
  bool expired = false;

  // Absent when the field sets nothing the storage could keep.
  static std::optional<HttpSetCookie> parse(const std::string& field, const std::string& url);
  // Parses `field` for a response to `url` and stores (or removes) the cookie in the shared
  // cookie storage.
  static void store(const std::string& field, const std::string& url);
};
