/*
 * Decides whether a cookie goes with a request by testing the URL's scheme first, then its host
 * and its path against the cookie's own. Schemes other than http and https get no cookies.
 */
#include "platform/Foundation/NSHTTPCookie.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Case is ignored. ".example.com" matches "example.com" and "a.example.com" but not
// "badexample.com", since the character before the suffix must be a dot.
bool domainMatches(const std::string& cookieDomain, const std::string& host) {
  if (cookieDomain.empty() || host.empty()) return false;
  const bool includesSubdomains = cookieDomain.front() == '.';
  const std::string domain = lowercased(includesSubdomains ? cookieDomain.substr(1) : cookieDomain);
  const std::string requestHost = lowercased(host);
  if (requestHost == domain) return true;
  if (!includesSubdomains || requestHost.size() <= domain.size()) return false;
  return requestHost.ends_with(domain) &&
         requestHost[requestHost.size() - domain.size() - 1] == '.';
}

// A prefix counts only at a segment boundary: "/docs" matches "/docs/a" but not "/docsets". Past
// the prefix test the request path is the longer one, so the index is in range.
bool pathMatches(const std::string& cookiePath, std::string requestPath) {
  if (requestPath.empty()) requestPath = "/";
  const std::string path = cookiePath.empty() ? "/" : cookiePath;
  if (requestPath == path) return true;
  if (!requestPath.starts_with(path)) return false;
  return path.back() == '/' || requestPath[path.size()] == '/';
}

}  // namespace

bool NSHTTPCookie::matchesURL(const NSURL& url) const {
  const std::string scheme = url.scheme();
  if (scheme != "http" && scheme != "https") return false;
  if (secure && scheme != "https") return false;
  return domainMatches(domain, url.host()) && pathMatches(path, url.path());
}
