/*
 * Runs a GET as a chain of hops, each with a fresh curl handle, and follows redirects itself
 * instead of leaving them to libcurl. During curl_easy_perform the callbacks of Hop run on the
 * calling thread: onHeader gathers the fields, the first body bytes make onBody deliver the head,
 * and onProgress watches for a stop or a stall. A callback can only abort the transfer, so it
 * leaves the reason in a flag or error of the Hop, which fetch reads afterwards to fill the
 * Outcome. Hops and fetches share libcurl's connection, DNS and TLS session caches through one
 * process-wide handle.
 */
#include "platform/net/HttpUpstream.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "platform/net/HttpFailures.h"
#include "platform/net/HttpSetCookie.h"
#include "platform/net/HttpUrlParts.h"

namespace {

constexpr int kMaxRedirects = 10;
constexpr std::size_t kMaxHeaderLine = HttpUpstream::kMaxHeaderLine;
constexpr std::size_t kMaxHeaderLines = HttpUpstream::kMaxHeaderLines;
constexpr long kConnectSeconds = 15;
// Atomic because the setter may run while transfers on other threads read it; onProgress loads it
// at each call, so a change also reaches transfers under way.
std::atomic<std::chrono::milliseconds::rep> gStallTimeoutMs{30000};

using Clock = std::chrono::steady_clock;

// Connections, TLS sessions and name lookups shared by every fetch of the process.
class SharedConnections {
 public:
  static CURLSH* get() {
    // Created on first use and never deleted, so the share handle and its mutexes outlive every
    // static destructor that might still end a transfer.
    static SharedConnections* shared = new SharedConnections;
    return shared->share_;
  }

 private:
  SharedConnections() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // Each kind of shared data locks its own mutex, with the modulo keeping the index inside the
    // array. The access mode is ignored, so readers exclude one another too.
    static_cast<SharedConnections*>(self)->mutexes_[data % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedConnections*>(self)->mutexes_[data % kLocks].unlock();
  }
  static constexpr int kLocks = 8;
  std::mutex mutexes_[kLocks];
  CURLSH* share_ = nullptr;
};

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// One hop: one request and its answer.
struct Hop {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  int number = 1;  // of the request among the fetch's hops
  HttpUpstream::Receiver* receiver = nullptr;
  // The answer's fields, of the last status line received (a 100 Continue starts over).
  std::vector<std::pair<std::string, std::string>> fields;
  // Set once deliverHead has run, even for a redirect or an error whose head the receiver never
  // sees.
  bool headDelivered = false;
  bool cookiesStored = false;
  bool passBody = false;
  bool stoppedByReceiver = false;
  bool stalled = false;
  // The answer's head broke a limit: why.
  NSErrorPtr headError;
  std::size_t headLines = 0;
  std::uint64_t bytes = 0;
  // Counts from the creation of the hop, so a slow connection or a slow first answer uses up the
  // stall time as well.
  Clock::time_point lastActivity = Clock::now();
  curl_off_t lastReceived = 0;

  ~Hop() {
    curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }

  long status() const {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  std::optional<std::string> field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
      if (key == name) return value;
    }
    return std::nullopt;
  }

  // Runs before the next hop asks the rules for its lines, so a cookie set by a redirect can
  // already go with the request that follows it.
  void storeCookies() {
    if (cookiesStored) return;
    cookiesStored = true;
    for (const auto& [key, value] : fields) {
      if (key == "set-cookie") HttpSetCookie::store(value, url);
    }
  }

  // Once the answer's head is complete: whether its body goes to the receiver.
  bool deliverHead() {
    // Returns false only when the receiver refuses the head. An answer outside 2xx returns true
    // with passBody unset, so onBody reads its body and drops it, and fetch judges the status
    // afterwards.
    headDelivered = true;
    storeCookies();
    const long code = status();
    passBody = code >= 200 && code < 300;
    if (!passBody) return true;
    HttpUpstream::Head head;
    head.status = code;
    head.url = url;
    if (auto length = field("content-length")) {
      char* rest = nullptr;
      const unsigned long long value = std::strtoull(length->c_str(), &rest, 10);
      // The number must use up the whole text: "1000" gives 1000, while "1000 x" stops at the
      // space and leaves the length absent.
      if (!length->empty() && rest && *rest == '\0') head.contentLength = value;
    }
    head.contentRange = field("content-range");
    head.contentType = field("content-type").value_or("");
    const std::string ranges = lowercase(field("accept-ranges").value_or(""));
    head.acceptsRanges = ranges == "bytes";
    head.refusesRanges = ranges == "none";
    // A weak ETag does not promise the same bytes: If-Range takes a strong one only.
    const std::string etag = field("etag").value_or("");
    head.validator =
        !etag.empty() && !etag.starts_with("W/") ? etag : field("last-modified").value_or("");
    head.requests = number;
    if (!receiver->head(head)) {
      stoppedByReceiver = true;
      return false;
    }
    return true;
  }

  // libcurl calls this for each header line, the status line and the closing blank line included,
  // so those count towards the limit too. Any return value other than the given length aborts the
  // transfer.
  static std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* hop = static_cast<Hop*>(user);
    const std::size_t length = size * count;
    // Interim answers (100 Continue) count too: a server cannot send heads without end.
    if (length > kMaxHeaderLine) {
      hop->headError =
          HttpFailures::headTooLarge("The server's answer has a header line longer than " +
                                     HttpFailures::sizeText(kMaxHeaderLine) + ".");
      return 0;
    }
    if (++hop->headLines > kMaxHeaderLines) {
      hop->headError =
          HttpFailures::headTooLarge("The server's answer has more than " +
                                     std::to_string(kMaxHeaderLines) + " header lines.");
      return 0;
    }
    std::string line(bytes, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.starts_with("HTTP/")) {
      hop->fields.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // With nothing but blanks the search gives npos, and the erase then empties the value.
      value.erase(0, value.find_first_not_of(" \t"));
      // Names are lowercased here because field() and storeCookies compare them exactly. Repeated
      // fields stay separate entries, so each Set-Cookie is stored.
      hop->fields.emplace_back(lowercase(line.substr(0, colon)), value);
    }
    hop->lastActivity = Clock::now();
    return length;
  }

  static std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* hop = static_cast<Hop*>(user);
    const std::size_t length = size * count;
    if (!hop->headDelivered && !hop->deliverHead()) return 0;
    if (hop->passBody) {
      if (!hop->receiver->body(bytes, length)) {
        hop->stoppedByReceiver = true;
        return 0;
      }
      hop->bytes += length;
    }
    // Time the receiver took is not the server's silence.
    hop->lastActivity = Clock::now();
    return length;
  }

  // libcurl calls this about once a second even when nothing arrives, which is what lets a silent
  // transfer end; a nonzero return aborts it. With the timeout at 30000 ms and the last activity
  // at second 5, the first call after second 35 marks the hop stalled. The receiver's stop is
  // asked first and so wins over a stall.
  static int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* hop = static_cast<Hop*>(user);
    if (hop->receiver->stopped()) {
      hop->stoppedByReceiver = true;
      return 1;
    }
    const auto now = Clock::now();
    if (received != hop->lastReceived) {
      hop->lastReceived = received;
      hop->lastActivity = now;
    }
    if (now - hop->lastActivity > std::chrono::milliseconds(gStallTimeoutMs.load())) {
      hop->stalled = true;
      return 1;
    }
    return 0;
  }
};

}  // namespace

void HttpUpstream::setStallTimeout(std::chrono::milliseconds timeout) {
  gStallTimeoutMs = timeout.count();
}

HttpUpstream::Outcome HttpUpstream::fetch(const std::string& url, const HttpRequestRules& rules,
                                          const std::string& range, Receiver& receiver,
                                          const std::string& ifRange) {
  CURLSH* share = SharedConnections::get();
  Outcome outcome;
  std::string current = url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    // Checked at each hop, since a Location may name any scheme; only the error differs between
    // the caller's own URL and a redirect.
    const std::string scheme = HttpUrlParts::schemeOf(current);
    if (scheme != "http" && scheme != "https") {
      outcome.error =
          hop == 0 ? HttpFailures::unsupportedURL() : HttpFailures::redirectToOtherScheme();
      return outcome;
    }
    Hop request;
    request.curl = curl_easy_init();
    request.url = current;
    request.number = hop + 1;
    request.receiver = &receiver;
    if (!request.curl) {
      outcome.error = HttpFailures::forTransfer(CURLE_FAILED_INIT);
      return outcome;
    }
    CURL* curl = request.curl;
    curl_easy_setopt(curl, CURLOPT_SHARE, share);
    curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Left to libcurl, a redirect would reuse this hop's header lines for the next URL, whatever
    // its origin.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // A User-Agent line of the rules takes the place of this one.
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Hop::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Hop::onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
    // Without this libcurl never calls onProgress, and neither stopped() nor the stall timeout
    // would have an effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Hop::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    if (range.starts_with("bytes=")) {
      // libcurl wants the range without its unit: "bytes=100-" becomes "100-". A value with
      // another unit is not sent, and the whole is asked for.
      curl_easy_setopt(curl, CURLOPT_RANGE, range.substr(6).c_str());
    }
    for (const auto& line : rules.headerLinesFor(current)) {
      request.headers = curl_slist_append(request.headers, line.c_str());
    }
    if (!ifRange.empty() && range.starts_with("bytes=") &&
        ifRange.find_first_of("\r\n") == std::string::npos) {
      request.headers = curl_slist_append(request.headers, ("If-Range: " + ifRange).c_str());
    }
    // libcurl keeps the pointer and does not copy the list, so the Hop owns it until the transfer
    // is over.
    if (request.headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, request.headers);

    const CURLcode result = curl_easy_perform(curl);
    ++outcome.requests;
    outcome.status = request.status();
    outcome.bytes += request.bytes;
    // Tested before the result, because a stop by the receiver also makes curl_easy_perform fail.
    // The error stays null here, so a caller must look at stoppedByReceiver before taking the body
    // as whole.
    if (request.stoppedByReceiver) {
      outcome.stoppedByReceiver = true;
      return outcome;
    }
    if (result != CURLE_OK) {
      if (request.headError) {
        // A head over the layer's limits: the server's answer as it is, not a passing fault.
        outcome.error = request.headError;
      } else if (result == CURLE_OUT_OF_MEMORY && !request.headDelivered) {
        // libcurl's own limit on a header line (100 KiB), beyond the layer's.
        outcome.error =
            HttpFailures::headTooLarge("The server's answer has a header line longer than " +
                                       HttpFailures::sizeText(kMaxHeaderLine) + ".");
      } else {
        outcome.error =
            request.stalled ? HttpFailures::stalled() : HttpFailures::forTransfer(result);
        outcome.transient = result != CURLE_UNSUPPORTED_PROTOCOL && result != CURLE_URL_MALFORMAT &&
                            result != CURLE_PEER_FAILED_VERIFICATION &&
                            result != CURLE_COULDNT_RESOLVE_HOST;
      }
      return outcome;
    }
    // An answer without a body never reaches onBody, so its head is delivered and its cookies are
    // stored here.
    if (!request.headDelivered && !request.deliverHead()) {
      outcome.stoppedByReceiver = true;
      return outcome;
    }
    if (outcome.status >= 300 && outcome.status < 400) {
      char* location = nullptr;
      // libcurl gives the Location already resolved against this hop's URL. A 3xx without one,
      // such as a 304, ends as an error.
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      if (!location) {
        outcome.error = HttpFailures::forStatus(outcome.status);
        return outcome;
      }
      // Copied now, because the text belongs to the curl handle, which is freed when this pass of
      // the loop ends.
      current = location;
      continue;
    }
    if (outcome.status >= 400 || outcome.status < 200) {
      outcome.error = HttpFailures::forStatus(outcome.status);
      outcome.transient = outcome.status >= 500;
    }
    return outcome;
  }
  // Reached when the first request and all ten redirects after it were each answered with a
  // further redirect, so eleven requests were sent.
  outcome.error = HttpFailures::tooManyRedirects();
  return outcome;
}
