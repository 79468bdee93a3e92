/*
 * Keeps cookies in a vector in the order they were first stored, and picks out those that match a
 * URL. The methods that touch the vector hold the mutex while they do so and hand out copies, so
 * callers can keep a result while the jar changes.
 */
#include "platform/Foundation/NSHTTPCookieStorage.h"

#include <algorithm>

namespace {

// The comparison is exact, so ".example.com" and "example.com" are separate entries.
bool sameSlot(const NSHTTPCookie& a, const NSHTTPCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static NSHTTPCookieStorage storage;
  return storage;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(cookies_.begin(), cookies_.end(),
                         [&](const NSHTTPCookie& stored) { return sameSlot(stored, cookie); });
  // Overwriting in place keeps the cookie's position, which decides ties in cookiesForURL.
  if (it != cookies_.end()) {
    *it = cookie;
  } else {
    cookies_.push_back(cookie);
  }
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const NSHTTPCookie& stored) { return sameSlot(stored, cookie); });
}

void NSHTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const NSURL& url) const {
  std::vector<NSHTTPCookie> matching;
  {
    std::lock_guard lock(mutex_);
    std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(matching),
                 [&](const NSHTTPCookie& cookie) { return cookie.matchesURL(url); });
  }
  // Paths "/", "/a/b" and "/a" come out as "/a/b", "/a", "/"; a stable sort leaves equal lengths
  // in storage order.
  std::stable_sort(
      matching.begin(), matching.end(),
      [](const NSHTTPCookie& a, const NSHTTPCookie& b) { return a.path.size() > b.path.size(); });
  return matching;
}
