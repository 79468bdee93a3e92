#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Foundation/NSURLLoader.h"

// The application's NSURLLoader: fetches http and https URLs through the real engine's HTTP
// layer (HttpUpstream: artwork, sideloaded files and chapter thumbnails follow the same rules
// as media), file URLs with libcurl.
//
// - TLS certificates and host names are verified against the system's certificate store.
// - Each request, the first and every redirect, carries only the cookies of the shared
//   NSHTTPCookieStorage that match its own URL (by the cookie's domain and path); the loader
//   sends no other header of its own choosing. A response's Set-Cookie is stored there. Redirects
//   are followed (at most 10) to http and https URLs only, so a server cannot send the request to a
//   local file: a redirect to another scheme fails with NSURLErrorUnsupportedURL, an eleventh
//   redirect (a loop, say) with NSURLErrorHTTPTooManyRedirects.
// - An HTTP status of 400 or more is an error (404: NSURLErrorFileDoesNotExist); network
//   failures become NSURLErrorDomain errors (refused connection: cannot connect to host).
// - A transfer that sends nothing for 30 s fails, as does a body over kMaxBody (artwork,
//   subtitle files and thumbnails are far smaller), at once when its length says so.
// - Nothing about a request is logged: its cookies are secrets.
//
// load() blocks the background thread that calls it until the transfer ends and then calls
// `done` on that thread.
class CurlURLLoader : public NSURLLoader {
 public:
  static constexpr std::size_t kMaxBody = std::size_t{32} << 20;

  // Makes a loader and installs it as the shared session's http loader.
  static std::shared_ptr<CurlURLLoader> install();

  void load(const NSURL& url, Completion done) override;

  // The Cookie header value for a request to `url` from the shared cookie storage
  // ("a=1; b=2"); empty when no cookie matches.
  static std::string cookieHeaderForURL(const NSURL& url);
};
