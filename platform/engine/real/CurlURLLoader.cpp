/*
 * Loads http, https and file URLs through libcurl's easy interface and reports the outcome, data
 * or an NSError, through the completion. load() blocks its thread for the whole transfer and calls
 * the completion there before returning. Redirects are followed here one hop at a time instead of
 * by libcurl, so every hop gets a new handle, an empty body, a scheme check and the cookies of its
 * own URL. The helpers above it gather the body under a size limit and turn curl results and HTTP
 * statuses into errors of NSURLErrorDomain.
 */
#include "platform/engine/real/CurlURLLoader.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Foundation/NSURLSession.h"

namespace {

// Hops are counted from 0 to this value inclusive, so one load makes at most 11 requests. The
// error text at the end of load() repeats the number.
constexpr int kMaxRedirects = 10;
// Bounds the memory one load can take, since the body is held whole. The error text in load()
// repeats the limit as 256 MiB.
constexpr std::size_t kMaxBody = 256U * 1024 * 1024;
// Declared long because curl_easy_setopt is variadic and reads these options as long.
constexpr long kStallSeconds = 30;
constexpr long kConnectSeconds = 15;

// Concurrent first loads wait here until the one global initialisation has finished.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  NSData data;
  bool tooLarge = false;
};

// Called by curl for each chunk received. The size is checked before the insert, so the body never
// grows past kMaxBody; a body of exactly that size is accepted. Returning less than the chunk's
// length makes curl fail the transfer, and tooLarge records that this was the cause.
std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t length = size * count;
  if (body->data.size() + length > kMaxBody) {
    body->tooLarge = true;
    return 0;  // ends the transfer
  }
  body->data.insert(body->data.end(), bytes, bytes + length);
  return length;
}

NSErrorPtr error(NSURLErrorCode code, const std::string& description, const std::string& reason) {
  return NSError::make(NSURLErrorDomain, code, description, reason);
}

// `file` matters only for results without a case of their own. load() also calls this with codes
// it picks itself, when no transfer took place.
NSErrorPtr errorForCurl(CURLcode result, bool file) {
  switch (result) {
    case CURLE_COULDNT_CONNECT:
      return error(NSURLErrorCannotConnectToHost, "Could not connect to the server.",
                   "The server refused the connection or could not be reached.");
    case CURLE_COULDNT_RESOLVE_HOST:
      return error(NSURLErrorCannotFindHost,
                   "A server with the specified hostname could not be found.",
                   "The host name could not be resolved.");
    // Both the connect timeout and the stall limit set in load() end with this code.
    case CURLE_OPERATION_TIMEDOUT:
      return error(NSURLErrorTimedOut, "The request timed out.",
                   "The server stopped sending data.");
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
      return error(NSURLErrorUnsupportedURL, "unsupported URL",
                   "Only http, https and file URLs can be loaded.");
    case CURLE_FILE_COULDNT_READ_FILE:
      return error(NSURLErrorFileDoesNotExist, "The requested URL was not found on this server.",
                   "The file does not exist or cannot be read.");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return error(NSURLErrorNetworkConnectionLost, "The network connection was lost.",
                   curl_easy_strerror(result));
    default:
      return error(file ? NSURLErrorNoPermissionsToReadFile : NSURLErrorUnknown,
                   file ? "The file could not be read." : "An unknown error occurred.",
                   curl_easy_strerror(result));
  }
}

// Also used for a 3xx answer that names no usable target: a 304, for example, becomes a bad server
// response.
NSErrorPtr errorForStatus(long status) {
  if (status == 404 || status == 410) {
    return error(NSURLErrorFileDoesNotExist, "The requested URL was not found on this server.",
                 "The server answered " + std::to_string(status) + ".");
  }
  return error(NSURLErrorBadServerResponse, "The server returned a bad response.",
               "The server answered " + std::to_string(status) + ".");
}

// Owns one hop's handle and header list, freeing both on every way out of the loop body. curl does
// not copy the list, so it has to live until the transfer is over.
struct Easy {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Easy() {
    curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

}  // namespace

std::shared_ptr<CurlURLLoader> CurlURLLoader::install() {
  auto loader = std::make_shared<CurlURLLoader>();
  NSURLSession::setHTTPLoader(loader);
  return loader;
}

// Joins the pairs as "a=1; b=2". Empty when no cookie applies, and load() then sends no Cookie
// header.
std::string CurlURLLoader::cookieHeaderForURL(const NSURL& url) {
  std::string header;
  for (const auto& cookie : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(url)) {
    // A cookie that would break the header line is not sent.
    if (cookie.name.find_first_of(";\r\n") != std::string::npos ||
        cookie.value.find_first_of(";\r\n") != std::string::npos) {
      continue;
    }
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

void CurlURLLoader::load(const NSURL& url, Completion done) {
  initialiseOnce();
  const std::string scheme = url.scheme();
  if (scheme != "http" && scheme != "https" && scheme != "file") {
    return done({}, errorForCurl(CURLE_UNSUPPORTED_PROTOCOL, false));
  }
  const bool file = scheme == "file";
  NSURL current = url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    Easy easy;
    if (!easy.handle) return done({}, errorForCurl(CURLE_FAILED_INIT, file));
    Body body;
    CURL* curl = easy.handle;
    // curl copies the string, so the temporary may go right after the call.
    curl_easy_setopt(curl, CURLOPT_URL, current.absoluteString().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, file ? "file" : "http,https");
    // With this off, a 3xx answer comes back to the loop, which checks the target before any
    // request goes to it.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which is unsafe in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // Together with the next option: a transfer slower than 1 byte per second for 30 seconds is
    // given up. There is no limit on total time, so a slow but steady download can finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const std::string cookies = file ? std::string() : cookieHeaderForURL(current);
    if (!cookies.empty()) {
      // Set for this request only: the next hop asks the storage again for its own URL.
      easy.headers = curl_slist_append(easy.headers, ("Cookie: " + cookies).c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);
    }
    const CURLcode result = curl_easy_perform(curl);
    // Checked before the result, because the refused chunk shows up there only as a write error,
    // which errorForCurl would report as unknown.
    if (body.tooLarge) {
      return done({}, error(NSURLErrorDataLengthExceedsMaximum,
                            "The requested resource exceeds the maximum size allowed.",
                            "The answer is larger than 256 MiB."));
    }
    if (result != CURLE_OK) return done({}, errorForCurl(result, file));
    // A file transfer has no HTTP status to examine.
    if (file) return done(std::move(body.data), nullptr);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
      char* location = nullptr;
      // curl answers with an absolute URL, a relative Location already resolved. The string
      // belongs to the handle, so it is turned into an NSURL before the hop ends.
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      auto next = location ? NSURL::URLWithString(location) : std::nullopt;
      if (!next) return done({}, errorForStatus(status));
      if (next->scheme() != "http" && next->scheme() != "https") {
        // Never followed: a server must not turn the request into a read of a local file.
        return done({}, error(NSURLErrorUnsupportedURL, "unsupported URL",
                              "The server redirected the request to a URL that is not http or "
                              "https."));
      }
      current = *next;
      continue;
    }
    if (status >= 400) return done({}, errorForStatus(status));
    return done(std::move(body.data), nullptr);
  }
  // Reached only when the eleventh answer is still a redirect.
  done({}, error(NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects",
                 "The server redirected the request more than 10 times."));
}
