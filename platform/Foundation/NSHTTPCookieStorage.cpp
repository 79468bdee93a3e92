/*
 * Keeps the cookies in one vector whose order is the order of first storing, guarded by one mutex.
 * Eviction in setCookie relies on that order: the first match from the front is the oldest.
 * Readers get copies, so what they hold does not change with later calls.
 */
#include "platform/Foundation/NSHTTPCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool sameSlot(const NSHTTPCookie& a, const NSHTTPCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// The domain a cookie counts against: with or without its leading dot, in any case.
std::string domainOf(const NSHTTPCookie& cookie) {
  std::string domain = cookie.domain.starts_with('.') ? cookie.domain.substr(1) : cookie.domain;
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return domain;
}

}  // namespace

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static NSHTTPCookieStorage storage;
  return storage;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) {
  // Comes before the search, so an oversized cookie leaves the one already stored in its slot
  // untouched.
  if (cookie.name.size() + cookie.value.size() > NSHTTPCookie::kMaxBytes) return;
  std::lock_guard lock(mutex_);
  auto it = std::find_if(cookies_.begin(), cookies_.end(),
                         [&](const NSHTTPCookie& stored) { return sameSlot(stored, cookie); });
  // Replacing in place keeps the cookie's position, so an update does not make it younger for
  // eviction.
  if (it != cookies_.end()) {
    *it = cookie;
    return;
  }
  const std::string domain = domainOf(cookie);
  const auto ofDomain = std::count_if(cookies_.begin(), cookies_.end(),
                                      [&](const NSHTTPCookie& c) { return domainOf(c) == domain; });
  // A full domain gives up its own oldest cookie even when the jar is full too. One removal is
  // enough for both limits, because each call adds at most one cookie.
  if (std::size_t(ofDomain) >= kMaxCookiesPerDomain) {
    cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(),
                                [&](const NSHTTPCookie& c) { return domainOf(c) == domain; }));
  } else if (cookies_.size() >= kMaxCookies) {
    cookies_.erase(cookies_.begin());
  }
  cookies_.push_back(cookie);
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
  // Works on the copies after the lock is released; a stable sort keeps storage order among paths
  // of equal length.
  std::stable_sort(
      matching.begin(), matching.end(),
      [](const NSHTTPCookie& a, const NSHTTPCookie& b) { return a.path.size() > b.path.size(); });
  return matching;
}
