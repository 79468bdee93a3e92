#pragma once

#include <functional>

#include "platform/Foundation/NSData.h"
#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURL.h"

// Error codes of the "NSURLErrorDomain" domain that URL loading reports.
enum NSURLErrorCode : std::int64_t {
  NSURLErrorUnknown = -1,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorNotConnectedToInternet = -1009,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorFileDoesNotExist = -1100,
  NSURLErrorNoPermissionsToReadFile = -1102,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

// What fetches the bytes of an http(s) URL for the shared URL session: the simulated
// network in tests, a real HTTP client in the application. Installed once with
// NSURLSession::setHTTPLoader.
class NSURLLoader {
 public:
  using Completion = std::function<void(NSData data, NSErrorPtr error)>;
  virtual ~NSURLLoader() = default;

  // Called on the background queue. `done` is called exactly once, from any thread, with the
  // bytes (error null) or an error; the session hops to the main queue itself.
  virtual void load(const NSURL& url, Completion done) = 0;
};
