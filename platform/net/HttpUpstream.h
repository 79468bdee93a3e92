#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Foundation/NSError.h"
#include "platform/net/HttpRequestRules.h"

// One GET to a content server with libcurl, under a source's request rules:
//
//   url ──> request (header lines for this URL, cookies) ──> 3xx: store Set-Cookie,
//            ^                                                      next URL from Location
//            └───────────── at most 10 times, http/https only ───────┘
//       ──> 2xx: store Set-Cookie, head to the receiver, body to the receiver as it comes
//       ──> 400 or more, refused, cut short, stalled: an error (nothing more to the receiver),
//           transient unless a 4xx
//
// Each hop asks the rules for its own header lines, so the script's header fields go only to
// the source's origin, whatever a redirect names; a User-Agent the script gave replaces the
// application's own. Connections are kept for reuse across
// fetches (HTTP/2 where the server offers it); TLS certificates are verified. A transfer that
// sends nothing for the stall timeout (time spent handing bytes to the receiver apart)
// fails. Blocking: worker threads only.
class HttpUpstream {
 public:
  // The User-Agent of every request whose rules name none.
  static constexpr const char* kUserAgent = "KavriPlayer/1.0";
  // An answer's head: a longer line, or more lines, and the request fails with an error that
  // says which (interim answers and redirects count towards each hop's lines).
  static constexpr std::size_t kMaxHeaderLine = 16 * 1024;
  static constexpr std::size_t kMaxHeaderLines = 256;

  struct Head {
    long status = 0;
    std::string url;  // after redirects
    std::optional<std::uint64_t> contentLength;
    std::optional<std::string> contentRange;
    std::string contentType;
    bool acceptsRanges = false;
    bool refusesRanges = false;  // "Accept-Ranges: none"
    // The answer's version, for If-Range: a strong ETag, else Last-Modified (empty without).
    std::string validator;
    int requests = 0;  // requests sent for this answer, redirects included
  };
  class Receiver {
   public:
    virtual ~Receiver() = default;
    // The answer's head, once; false ends the transfer.
    virtual bool head(const Head& head) = 0;
    // Bytes of the body in order; false ends the transfer.
    virtual bool body(const char* bytes, std::size_t length) = 0;
    // Asked while the transfer waits (at least once a second): true ends it.
    virtual bool stopped() const { return false; }
  };
  struct Outcome {
    NSErrorPtr error;  // null when the whole body was delivered
    long status = 0;   // the last answer's status (0 without one)
    bool stoppedByReceiver = false;
    int requests = 0;         // requests sent, redirects included
    std::uint64_t bytes = 0;  // body bytes delivered
    // The error may pass if asked again: the connection failed or was cut, the server
    // stalled, or answered 5xx (not a 4xx, nor a redirect the rules refuse).
    bool transient = false;
  };

  // `range`: the Range field's value ("bytes=100-"), or empty for the whole. `ifRange`: the
  // If-Range field's value (the validator of the answer a range continues), or empty.
  static Outcome fetch(const std::string& url, const HttpRequestRules& rules,
                       const std::string& range, Receiver& receiver,
                       const std::string& ifRange = "");

  // How long a server may send nothing before the transfer fails (30 s unless changed).
  static void setStallTimeout(std::chrono::milliseconds timeout);
};
