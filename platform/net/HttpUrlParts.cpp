/*
 * Takes URLs apart and joins them through a short-lived libcurl URL handle, made anew in each
 * call, so the functions share no state. A URL the parser refuses gives an absent or empty result,
 * not an error. Only withoutQuery works on the plain text, so it also shortens text that is no
 * valid URL.
 */
#include "platform/net/HttpUrlParts.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct UrlHandle {
  CURLU* handle = curl_url();
  ~UrlHandle() { curl_url_cleanup(handle); }
  bool set(const std::string& url) {
    // A failed allocation counts as a failed parse, so callers return before get() could use a
    // null handle.
    return handle && curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  }
  std::optional<std::string> get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    // The text is libcurl's allocation: it is copied, then released with curl_free.
    std::string value(text);
    curl_free(text);
    return value;
  }
};

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

namespace HttpUrlParts {

std::optional<std::string> resolve(const std::string& base, const std::string& reference) {
  UrlHandle url;
  if (!url.set(base)) return std::nullopt;
  // A reference with spaces or other bytes a URL cannot hold is refused, not repaired.
  if (reference.empty() || std::any_of(reference.begin(), reference.end(),
                                       [](unsigned char c) { return c <= ' ' || c >= 0x7f; })) {
    return std::nullopt;
  }
  // Setting a URL on a handle that already holds one resolves it against that one: "seg1.ts" after
  // "/v/main.m3u8" gives "/v/seg1.ts".
  if (curl_url_set(url.handle, CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return url.get(CURLUPART_URL);
}

std::optional<std::string> originOf(const std::string& url) {
  UrlHandle parsed;
  if (!parsed.set(url)) return std::nullopt;
  auto scheme = parsed.get(CURLUPART_SCHEME);
  auto host = parsed.get(CURLUPART_HOST);
  // The flag fills in the scheme's port when the URL names none, so an https URL with ":443" and
  // one without compare equal.
  auto port = parsed.get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty()) return std::nullopt;
  return lowercase(*scheme) + "://" + lowercase(*host) + (port ? ":" + *port : std::string());
}

std::string schemeOf(const std::string& url) {
  UrlHandle parsed;
  if (!parsed.set(url)) return {};
  return lowercase(parsed.get(CURLUPART_SCHEME).value_or(""));
}

std::string withoutQuery(const std::string& url) {
  const auto end = url.find_first_of("?#");
  return end == std::string::npos ? url : url.substr(0, end);
}

}  // namespace HttpUrlParts
