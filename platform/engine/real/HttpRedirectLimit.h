#pragma once

// How many HTTP redirects the FFmpeg libraries (the probe, and mpv's loads through them) may
// follow for one request of a network source.
//
// The device's URL loading follows at most ten redirects, to http and https only, and sends
// the source's own header fields to its host alone. avformat's http client cannot be told
// that: it sends its "headers" option to every hop, whatever the host. So a source with
// header fields of its own (the User-Agent apart, which identifies the client and is no
// secret) follows no redirect: the redirect fails the load instead of handing its tokens to
// another server. A source without them follows up to ten. Cookies need no such rule: the
// client matches each one against every hop's URL by its own domain and path. Whatever the
// Location names, the client only speaks HTTP or TLS to it, so no redirect reads a local file.
inline constexpr int kMaxHttpRedirects = 10;

inline int httpRedirectLimit(bool sendsHeaderFields) {
  return sendsHeaderFields ? 0 : kMaxHttpRedirects;
}
