#pragma once

#include <curl/curl.h>

#include <cstdint>

#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURLLoader.h"

// The NSURLErrorDomain errors for what can go wrong with an HTTP request: an answer of 400 or
// more (its status in the failure reason), a transfer libcurl could not complete, and the
// redirects the HTTP client refuses to follow.
namespace HttpFailures {

NSErrorPtr forStatus(long status);
NSErrorPtr forTransfer(CURLcode result);
// The connection closed before the whole answer came.
NSErrorPtr connectionLost();
// A server without byte ranges, and a file larger than the layer holds: a part the reader
// needs again cannot be had.
NSErrorPtr rangesUnavailable(std::uint64_t limit);
// The file changed between two parts of one answer (its validator differs).
NSErrorPtr changedWhileRead();
// The server stopped sending for longer than the stall timeout.
NSErrorPtr stalled();
// A redirect to a scheme other than http or https (a local file, say).
NSErrorPtr redirectToOtherScheme();
// More than ten redirects, a loop among them included.
NSErrorPtr tooManyRedirects();
// A URL of a scheme the layer does not fetch (a playlist naming a local file, say).
NSErrorPtr unsupportedURL();

}  // namespace HttpFailures
