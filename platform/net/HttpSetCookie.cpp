#include "platform/net/HttpSetCookie.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/Foundation/NSHTTPCookieStorage.h"

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isIPAddress(const std::string& host) {
  return host.find(':') != std::string::npos ||
         std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// The public suffixes (com, co.uk, github.io, ...), newest list on the system first: a
// cookie cannot be set for one, or every site under it would get it.
const psl_ctx_t* publicSuffixes() {
  static const psl_ctx_t* suffixes = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return suffixes;
}

// The folder of the request's path: "/a/b/c.m3u8" gives "/a/b".
std::string defaultPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return "/";
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<HttpSetCookie> HttpSetCookie::parse(const std::string& field,
                                                  const std::string& url) {
  auto requestURL = NSURL::URLWithString(url);
  if (!requestURL || requestURL->host().empty()) return std::nullopt;
  if (field.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return std::nullopt;
  std::size_t end = field.find(';');
  const std::string pair = field.substr(0, end);
  const auto equals = pair.find('=');
  if (equals == std::string::npos) return std::nullopt;
  HttpSetCookie result;
  result.cookie.name = trim(pair.substr(0, equals));
  result.cookie.value = trim(pair.substr(equals + 1));
  if (result.cookie.name.empty()) return std::nullopt;
  if (result.cookie.name.size() + result.cookie.value.size() > NSHTTPCookie::kMaxBytes) {
    return std::nullopt;
  }
  const std::string host = lowercase(requestURL->host());
  // A host that begins with a dot would make a host-only cookie one for a whole domain.
  if (host.front() == '.' || host.find("..") != std::string::npos) return std::nullopt;
  result.cookie.domain = host;
  result.cookie.path = defaultPath(requestURL->path());
  while (end != std::string::npos) {
    const std::size_t start = end + 1;
    end = field.find(';', start);
    const std::string attribute =
        field.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto split = attribute.find('=');
    const std::string name = lowercase(trim(attribute.substr(0, split)));
    const std::string value =
        split == std::string::npos ? std::string() : trim(attribute.substr(split + 1));
    if (name == "domain" && !value.empty()) {
      std::string domain = lowercase(value.front() == '.' ? value.substr(1) : value);
      if (domain.empty()) continue;
      // A server sets cookies for itself and its parent domains only, never for an
      // unrelated host; an address has no parent domains.
      const bool covers = host == domain || (!isIPAddress(host) && host.size() > domain.size() &&
                                             host.ends_with("." + domain));
      if (!covers) return std::nullopt;
      // A public suffix names no site: a cookie for it would go to every site under it. Set
      // by that very host, it is the host's own cookie (RFC 6265 section 5.3, step 5).
      if (!isIPAddress(host) && psl_is_public_suffix(publicSuffixes(), domain.c_str())) {
        if (host != domain) return std::nullopt;
        continue;
      }
      result.cookie.domain = host == domain && isIPAddress(host) ? host : "." + domain;
    } else if (name == "path") {
      result.cookie.path = !value.empty() && value.front() == '/' ? value : defaultPath("");
    } else if (name == "secure") {
      result.cookie.secure = true;
    } else if (name == "max-age") {
      char* rest = nullptr;
      const long long seconds = std::strtoll(value.c_str(), &rest, 10);
      if (!value.empty() && rest && *rest == '\0' && seconds <= 0) result.expired = true;
    } else if (name == "expires") {
      const time_t when = curl_getdate(value.c_str(), nullptr);
      if (when != -1 && when < std::time(nullptr)) result.expired = true;
    }
  }
  return result;
}

void HttpSetCookie::store(const std::string& field, const std::string& url) {
  auto parsed = parse(field, url);
  if (!parsed) return;
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  if (parsed->expired) {
    storage.deleteCookie(parsed->cookie);
  } else {
    storage.setCookie(parsed->cookie);
  }
}
