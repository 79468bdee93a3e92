#pragma once

#include <optional>
#include <string>

// URL work the HTTP layer does on text that comes from servers (playlists, Location fields),
// done with libcurl's URL parser so that the layer resolves a reference exactly as the
// client that follows it would.
namespace HttpUrlParts {

// `reference` resolved against the absolute URL `base` (RFC 3986); absent when either cannot
// be parsed. The result may have any scheme: callers check it.
std::optional<std::string> resolve(const std::string& base, const std::string& reference);

// "scheme://host:port" of an absolute URL, lowercased, with the scheme's default port
// written out; absent when `url` is not an absolute URL with a host.
std::optional<std::string> originOf(const std::string& url);

// Lowercased scheme of an absolute URL; empty when there is none.
std::string schemeOf(const std::string& url);

// `url` without its query string and fragment, for log lines: queries carry signed tokens.
std::string withoutQuery(const std::string& url);

}  // namespace HttpUrlParts
