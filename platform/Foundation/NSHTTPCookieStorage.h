#pragma once

#include <mutex>
#include <vector>

#include "platform/Foundation/NSHTTPCookie.h"

// The process's cookie jar. A cookie replaces the one with the same name, domain and path.
// It keeps what a browser keeps at least (RFC 6265 section 6.1) and no more: a cookie of up to
// NSHTTPCookie::kMaxBytes (a larger one is not stored), kMaxCookiesPerDomain cookies per
// domain and kMaxCookies in all; past either count the cookie stored longest ago (of that
// domain, or of all) makes room. Cookie values are secrets: nothing here logs them. Safe to
// call from any thread.
class NSHTTPCookieStorage {
 public:
  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 3000;

  static NSHTTPCookieStorage& sharedHTTPCookieStorage();

  void setCookie(const NSHTTPCookie& cookie);
  void deleteCookie(const NSHTTPCookie& cookie);
  void removeAllCookies();

  // Every cookie, in the order they were first stored.
  std::vector<NSHTTPCookie> cookies() const;
  // The cookies that go with a request for `url`, longer paths first (then storage order).
  std::vector<NSHTTPCookie> cookiesForURL(const NSURL& url) const;

 private:
  NSHTTPCookieStorage() = default;

  mutable std::mutex mutex_;
  std::vector<NSHTTPCookie> cookies_;
};
