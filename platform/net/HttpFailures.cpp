/*
 * Turns each way an HTTP request can fail into an NSError of NSURLErrorDomain, so callers see one
 * kind of error whether the cause was a status, a libcurl result or a limit. The local helper
 * fixes the domain; the functions choose code, description and reason. They keep no state, so they
 * can be called in any order. Several failures share a code, and then the reason text tells them
 * apart.
 */
#include "platform/net/HttpFailures.h"

#include <string>

namespace {

NSErrorPtr error(NSURLErrorCode code, const std::string& description, const std::string& reason) {
  return NSError::make(NSURLErrorDomain, code, description, reason);
}

}  // namespace

namespace HttpFailures {

// Does not check that the status is a failure: any value without a case of its own, 500 or 200
// alike, becomes a bad server response, so callers decide first that the answer is an error.
NSErrorPtr forStatus(long status) {
  const std::string reason = "The server answered " + std::to_string(status) + ".";
  if (status == 404 || status == 410) {
    return error(NSURLErrorFileDoesNotExist, "The requested URL was not found on this server.",
                 reason);
  }
  if (status == 401 || status == 403) {
    return error(NSURLErrorNoPermissionsToReadFile,
                 "You do not have permission to access the requested resource.", reason);
  }
  return error(NSURLErrorBadServerResponse, "The server returned a bad response.", reason);
}

// Call it only with a failed result, since CURLE_OK would reach the default case and become an
// unknown error.
NSErrorPtr forTransfer(CURLcode result) {
  switch (result) {
    case CURLE_COULDNT_CONNECT:
      return error(NSURLErrorCannotConnectToHost, "Could not connect to the server.",
                   "The server refused the connection or could not be reached.");
    case CURLE_COULDNT_RESOLVE_HOST:
      return error(NSURLErrorCannotFindHost,
                   "A server with the specified hostname could not be found.",
                   "The host name could not be resolved.");
    case CURLE_OPERATION_TIMEDOUT:
      return error(NSURLErrorTimedOut, "The request timed out.",
                   "The server did not answer in time.");
    case CURLE_PEER_FAILED_VERIFICATION:
      return error(NSURLErrorServerCertificateUntrusted,
                   "The certificate for this server is invalid.",
                   "The server's identity could not be verified.");
    case CURLE_SSL_CONNECT_ERROR:
      return error(NSURLErrorSecureConnectionFailed,
                   "An SSL error has occurred and a secure connection to the server cannot be "
                   "made.",
                   "The secure connection could not be set up.");
    case CURLE_UNSUPPORTED_PROTOCOL:
      return unsupportedURL();
    // These four mean the exchange broke off after a connection was made, so they share the error
    // used when a body ends short.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return connectionLost();
    default:
      // libcurl's own text becomes the reason, which keeps unmapped results distinguishable.
      return error(NSURLErrorUnknown, "An unknown error occurred.", curl_easy_strerror(result));
  }
}

NSErrorPtr connectionLost() {
  return error(NSURLErrorNetworkConnectionLost, "The network connection was lost.",
               "The server closed the connection before the answer was complete.");
}

NSErrorPtr rangesUnavailable(std::uint64_t limit) {
  return error(NSURLErrorDataLengthExceedsMaximum,
               "The requested resource exceeds the maximum size allowed.",
               "The server does not send byte ranges, and the file is larger than the " +
                   std::to_string(limit / (1024 * 1024)) +
                   " MiB the player holds: a part it needs again cannot be read.");
}

// Same code and description as connectionLost(); only the reason differs.
NSErrorPtr changedWhileRead() {
  return error(NSURLErrorNetworkConnectionLost, "The network connection was lost.",
               "The file changed on the server while it was read.");
}

NSErrorPtr stalled() {
  return error(NSURLErrorTimedOut, "The request timed out.", "The server stopped sending data.");
}

NSErrorPtr redirectToOtherScheme() {
  return error(NSURLErrorUnsupportedURL, "unsupported URL",
               "The server redirected the request to a URL that is not http or https.");
}

NSErrorPtr tooManyRedirects() {
  return error(NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects",
               "The server redirected the request more than 10 times.");
}

// Uses a larger unit only when it divides exactly, so no size is rounded: 33554432 gives "32 MiB",
// 65536 gives "64 KiB", but 1536 leaves 512 over and stays "1536 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// The sentence supplies the article, so "file" with 33554432 reads "The file is larger than the 32
// MiB the player reads."
NSErrorPtr tooLarge(const std::string& what, std::size_t limit) {
  return error(NSURLErrorDataLengthExceedsMaximum, "resource exceeds maximum size",
               "The " + what + " is larger than the " + sizeText(limit) + " the player reads.");
}

NSErrorPtr headTooLarge(const std::string& reason) {
  return error(NSURLErrorBadServerResponse, "The server returned a bad response.", reason);
}

NSErrorPtr unsupportedURL() {
  return error(NSURLErrorUnsupportedURL, "unsupported URL",
               "Only http and https URLs can be loaded.");
}

}  // namespace HttpFailures
