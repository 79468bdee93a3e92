/*
 * Reduces an asset's URL and options to plain values that a worker can open without touching the
 * asset. The URL's scheme sets the kind and location, and network sources alone then take headers
 * and cookies from the options. An entry whose text would break the request's line format is
 * dropped while the rest are kept.
 */
#include "platform/engine/real/ffmpeg/FfmpegSource.h"

#include <any>

#include "platform/AVFoundation/AVURLAsset.h"

namespace {

// A header line must not be able to start another header or end the request.
bool safeHeaderText(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos;
}

// A colon ends the name in a header line, so one inside the name would move the boundary.
bool safeHeaderName(const std::string& name) {
  return !name.empty() && safeHeaderText(name) && name.find(':') == std::string::npos;
}

// Cookie parts go into "name=value; path=...; domain=..." lines.
bool safeCookieText(const std::string& text) {
  return text.find_first_of(";\r\n") == std::string::npos;
}

}  // namespace

FfmpegSource FfmpegSource::fromURL(const NSURL& url) {
  // Other schemes leave the kind Unsupported and the location empty.
  FfmpegSource source{Kind::Unsupported, url, {}, {}, {}, nullptr};
  const std::string scheme = url.scheme();
  if (scheme == "file") {
    source.kind = Kind::File;
    source.location = "file:" + url.path();
  } else if (scheme == "http" || scheme == "https") {
    source.kind = Kind::Network;
    source.location = url.absoluteString();
  }
  return source;
}

FfmpegSource FfmpegSource::fromAsset(const AVURLAsset& asset) {
  FfmpegSource source = fromURL(asset.URL());
  if (source.kind != Kind::Network) return source;
  const auto& options = asset.options();
  if (auto it = options.find(AVURLAssetHTTPHeaderFieldsKey); it != options.end()) {
    // The pointer form of any_cast gives null for another type instead of throwing, so such an
    // option is ignored.
    if (const auto* headers = std::any_cast<std::map<std::string, std::string>>(&it->second)) {
      for (const auto& [name, value] : *headers) {
        if (safeHeaderName(name) && safeHeaderText(value)) source.headers[name] = value;
      }
    }
  }
  if (auto it = options.find(AVURLAssetHTTPCookiesKey); it != options.end()) {
    if (const auto* cookies = std::any_cast<std::vector<NSHTTPCookie>>(&it->second)) {
      for (const auto& cookie : *cookies) {
        // The parts are joined for one search, which works because single characters are looked
        // for. The name may not hold "=": "a=b" with value "c" would read as "a" with value "b=c".
        if (cookie.matchesURL(source.url) &&
            safeCookieText(cookie.name + cookie.value + cookie.path + cookie.domain) &&
            cookie.name.find('=') == std::string::npos) {
          source.cookies.push_back(cookie);
        }
      }
    }
  }
  return source;
}
