#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Foundation/NSHTTPCookie.h"

// What one network source asks of every request the HTTP layer makes for it: the header
// fields the script gave, which go to the source's own origin only (scheme, host and port
// of its URL), the User-Agent, which goes everywhere, and cookies. Every request carries
// the cookies of the shared cookie storage and of the asset's own list that match its URL;
// a Cookie header field from the script joins them on requests to the source's origin.
//
// Header fields and cookies are secrets: nothing that holds the rules logs them.
class HttpRequestRules {
 public:
  HttpRequestRules() = default;
  // The rules for requests made for `url`: `fields` as the script gave them (names or
  // values that could split a request are dropped), `cookies` the asset's own.
  HttpRequestRules(const std::string& url, const std::map<std::string, std::string>& fields,
                   std::vector<NSHTTPCookie> cookies = {});

  // The header lines ("Name: value") for one request to `url`, redirects included.
  std::vector<std::string> headerLinesFor(const std::string& url) const;

  const std::string& origin() const { return origin_; }
  bool hasHeaderFields() const { return !fields_.empty() || scriptCookie_.has_value(); }

 private:
  std::string origin_;
  std::vector<std::pair<std::string, std::string>> fields_;
  std::optional<std::string> userAgent_;
  std::optional<std::string> scriptCookie_;
  std::vector<NSHTTPCookie> cookies_;
};
