#pragma once

#include <mutex>
#include <vector>

#include "platform/Foundation/NSHTTPCookie.h"

// The process's cookie jar. A cookie replaces the one with the same name, domain and path.
// Cookie values are secrets: nothing here logs them. Safe to call from any thread.
class NSHTTPCookieStorage {
 public:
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
