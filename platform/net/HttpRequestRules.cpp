/*
 * Sorts a source's header fields and cookies once, in the constructor, then builds the header
 * lines anew for each URL a request goes to. The constructor drops what could split a header line
 * and sets the user agent and the script's cookie apart from the ordinary fields. headerLinesFor
 * compares origins to decide what may go out and merges the cookies into a single Cookie line. It
 * reads the shared storage at each call, so a cookie stored between two calls can appear in the
 * second.
 */
#include "platform/net/HttpRequestRules.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/net/HttpUrlParts.h"

namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isToken(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool isFieldText(const std::string& text) {
  // The explicit length keeps the NUL in the searched set; without it the literal would end there
  // and only CR and LF would be refused.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// A cookie that would break the Cookie line is not sent.
bool isCookieText(const NSHTTPCookie& cookie) {
  return isToken(cookie.name) &&
         cookie.value.find_first_of(std::string(";\r\n\0", 4)) == std::string::npos;
}

}  // namespace

// A URL without an origin leaves origin_ empty, and then the ordinary fields and the script's
// cookie go to no URL.
HttpRequestRules::HttpRequestRules(const std::string& url,
                                   const std::map<std::string, std::string>& fields,
                                   std::vector<NSHTTPCookie> cookies)
    : origin_(HttpUrlParts::originOf(url).value_or("")) {
  for (const auto& [name, value] : fields) {
    if (!isToken(name) || !isFieldText(value)) continue;
    // The map can hold one name in several cases; for the two names kept apart the last in map
    // order wins, so "cookie" replaces "Cookie".
    const std::string key = lowercase(name);
    if (key == "user-agent") {
      userAgent_ = value;
    } else if (key == "cookie") {
      scriptCookie_ = value;
    } else if (key != "range") {
      // The layer asks for byte ranges itself, as its reader asks.
      fields_.emplace_back(name, value);
    }
  }
  for (auto& cookie : cookies) {
    if (isCookieText(cookie)) cookies_.push_back(std::move(cookie));
  }
}

std::vector<std::string> HttpRequestRules::headerLinesFor(const std::string& url) const {
  std::vector<std::string> lines;
  const bool sameOrigin = !origin_.empty() && HttpUrlParts::originOf(url) == origin_;
  if (sameOrigin) {
    for (const auto& [name, value] : fields_) lines.push_back(name + ": " + value);
  }
  if (userAgent_) lines.push_back("User-Agent: " + *userAgent_);
  std::string cookie;
  auto add = [&cookie](const std::string& pair) {
    if (!cookie.empty()) cookie += "; ";
    cookie += pair;
  };
  if (auto parsed = NSURL::URLWithString(url)) {
    // The asset's cookies are often the shared storage's own (the component hands them
    // over): each cookie (name, domain and path) goes once.
    std::set<std::tuple<std::string, std::string, std::string>> sent;
    auto addOnce = [&](const NSHTTPCookie& c) {
      // The storage's cookies are added first, so its value wins over an own cookie with the same
      // name, domain and path.
      if (sent.emplace(c.name, lowercase(c.domain), c.path).second) add(c.name + "=" + c.value);
    };
    for (const auto& stored :
         NSHTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(*parsed)) {
      if (isCookieText(stored)) addOnce(stored);
    }
    for (const auto& own : cookies_) {
      if (own.matchesURL(*parsed)) addOnce(own);
    }
  }
  if (sameOrigin && scriptCookie_ && !scriptCookie_->empty()) add(*scriptCookie_);
  if (!cookie.empty()) lines.push_back("Cookie: " + cookie);
  return lines;
}
