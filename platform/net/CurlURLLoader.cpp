#include "platform/net/CurlURLLoader.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/net/HttpFailures.h"
#include "platform/net/HttpRequestRules.h"
#include "platform/net/HttpUpstream.h"

namespace {

constexpr std::size_t kMaxBody = CurlURLLoader::kMaxBody;

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  NSData data;
  bool tooLarge = false;
};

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

// What went wrong reading a local file (the network's failures are HttpFailures').
NSErrorPtr errorForFile(CURLcode result) {
  if (result == CURLE_FILE_COULDNT_READ_FILE) {
    return error(NSURLErrorFileDoesNotExist, "The requested URL was not found on this server.",
                 "The file does not exist or cannot be read.");
  }
  return error(NSURLErrorNoPermissionsToReadFile, "The file could not be read.",
               curl_easy_strerror(result));
}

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

namespace {

// Collects an answer's body, up to kMaxBody, across the attempts that resume it: an answer
// to a resume that starts at the byte asked for continues the body; a whole one (a server
// without ranges) of the same version starts it again; another version cannot be joined.
class BodyReceiver : public HttpUpstream::Receiver {
 public:
  bool head(const HttpUpstream::Head& head) override {
    const bool resumed = heads++ > 0;
    if (!resumed) {
      // A body announced larger than the limit is not read at all.
      tooLarge = head.contentLength && *head.contentLength > kMaxBody;
      validator = head.validator;
      return !tooLarge;
    }
    if (!head.validator.empty() && head.validator != validator) {
      changed = true;
      return false;
    }
    const std::string expected = "bytes " + std::to_string(data.size()) + "-";
    if (head.status == 206 && head.contentRange && head.contentRange->starts_with(expected)) {
      return true;
    }
    data.clear();  // the whole again
    return true;
  }
  bool body(const char* bytes, std::size_t length) override {
    if (data.size() + length > kMaxBody) {
      tooLarge = true;
      return false;
    }
    data.insert(data.end(), bytes, bytes + length);
    return true;
  }
  NSData data;
  bool tooLarge = false;
  bool changed = false;
  int heads = 0;
  std::string validator;
};

NSErrorPtr tooLargeError() {
  return HttpFailures::tooLarge("file", kMaxBody);
}

// A local file, read with libcurl's file reader.
void loadFile(const NSURL& url, const CurlURLLoader::Completion& done) {
  Easy easy;
  if (!easy.handle) return done({}, errorForFile(CURLE_FAILED_INIT));
  Body body;
  CURL* curl = easy.handle;
  curl_easy_setopt(curl, CURLOPT_URL, url.absoluteString().c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "file");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(curl);
  if (body.tooLarge) return done({}, tooLargeError());
  if (result != CURLE_OK) return done({}, errorForFile(result));
  done(std::move(body.data), nullptr);
}

}  // namespace

void CurlURLLoader::load(const NSURL& url, Completion done) {
  initialiseOnce();
  const std::string scheme = url.scheme();
  if (scheme == "file") return loadFile(url, done);
  if (scheme != "http" && scheme != "https") {
    return done({}, error(NSURLErrorUnsupportedURL, "unsupported URL",
                          "Only http, https and file URLs can be loaded."));
  }
  // The HTTP layer's upstream requests, with no header fields of a source: the shared
  // cookies per hop, Set-Cookie stored, at most ten http(s) redirects.
  // An answer that breaks (cut, a 5xx, refused) is asked for again as the layer asks, from
  // the byte where it broke, up to four times in a row without a byte coming.
  constexpr int kAttempts = 4;
  BodyReceiver receiver;
  const std::string text = url.absoluteString();
  const HttpRequestRules rules(text, {});
  HttpUpstream::Outcome outcome;
  for (int inARow = 1;; ++inARow) {
    const std::size_t before = receiver.data.size();
    const std::string range =
        receiver.heads > 0 ? "bytes=" + std::to_string(before) + "-" : std::string();
    outcome = HttpUpstream::fetch(text, rules, range, receiver,
                                  receiver.heads > 0 ? receiver.validator : std::string());
    if (receiver.tooLarge || receiver.changed || !outcome.error || !outcome.transient) break;
    if (receiver.data.size() > before) inARow = 1;
    if (inARow >= kAttempts) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50) * (1 << (inARow - 1)));
  }
  if (receiver.tooLarge) return done({}, tooLargeError());
  if (receiver.changed) return done({}, HttpFailures::changedWhileRead());
  if (outcome.error) return done({}, outcome.error);
  done(std::move(receiver.data), nullptr);
}
