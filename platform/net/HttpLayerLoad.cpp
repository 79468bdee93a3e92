/*
 * Answers a reader's GET from the cheapest place that has the bytes: an answer kept whole, a held
 * body, or a kept start joined to an upstream fetch that is retried until it ends or fails for
 * good. One HttpLayerExchange spans all attempts of a request, and what is kept or noted about a
 * URL serves the readers that come later. Connection threads share the tables and figures under
 * mutex_, and the two callbacks under handlerMutex_. Where both locks are needed together,
 * handlerMutex_ is taken first; taking them the other way round could deadlock.
 */
#include "platform/net/HttpLayerLoad.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <atomic>
#include <thread>

#include "platform/net/HttpFailures.h"
#include "platform/net/HttpHeldBody.h"
#include "platform/net/HttpLayerAnswers.h"
#include "platform/net/HttpLayerExchange.h"
#include "platform/net/HttpUpstream.h"

namespace {

using namespace HttpLayerAnswers;

// How often a request is tried, in a row without a byte coming, before its failure counts:
// a server may drop a connection or answer 5xx now and then. An attempt that brought bytes
// starts the count again; kMaxAttempts bounds a connection that drops over and over.
constexpr int kAttempts = 4;
constexpr int kMaxAttempts = 64;
// The wait before the n-th attempt in a row: 50 ms, doubled each time.
constexpr std::chrono::milliseconds kFirstBackoff{50};
constexpr std::size_t kMaxURLs = 1U << 20;
// One budget for the whole load: byte runs and playlists of every URL draw on it together.
constexpr std::size_t kKeptLimit = 32U * 1024 * 1024;
// Shared by all loads of the process, and atomic because connection threads read it while
// setWholeBodyLimit may change it.
std::atomic<std::uint64_t> gWholeBodyLimit{HttpLayerLoad::kWholeBodyLimit};

// The last path segment of `url`, kept to the characters a file name needs: readers judge a
// URL by its extension.
std::string nameFor(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  if (auto scheme = path.find("://"); scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  std::string name = path.substr(path.rfind('/') + 1);
  std::erase_if(
      name, [](unsigned char c) { return !std::isalnum(c) && c != '.' && c != '-' && c != '_'; });
  // The end is what stays, because the extension is there.
  if (name.size() > 80) name = name.substr(name.size() - 80);
  return name.empty() || name == "." || name == ".." ? std::string("media") : name;
}

}  // namespace

HttpLayerLoad::HttpLayerLoad(std::string path, std::string address, const std::string& url,
                             HttpRequestRules rules,
                             std::shared_ptr<const HttpPlaylistFormat> playlists)
    : path_(std::move(path)),
      address_(std::move(address)),
      rules_(std::move(rules)),
      playlists_(std::move(playlists)) {
  // The table is still empty here, so the source gets index 0. The `index == 0` tests in serve and
  // the lookup in keptSourcePlaylist rely on that.
  entryURL_ = localURLFor(url);
}

// The index alone identifies the URL; the name after it is there for readers that look at the
// extension. Lookup and insertion happen under one lock, so two threads that ask for the same new
// URL get the same index.
std::string HttpLayerLoad::localURLFor(const std::string& upstreamURL) {
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    if (auto known = indexOf_.find(upstreamURL); known != indexOf_.end()) {
      index = known->second;
    } else if (urls_.size() >= kMaxURLs) {
      // The table never grows past kMaxURLs entries, so this index stays unused and upstreamURL
      // finds nothing for it.
      index = kMaxURLs;  // answers 404
    } else {
      index = urls_.size();
      urls_.push_back(upstreamURL);
      indexOf_.emplace(upstreamURL, index);
    }
  }
  return address_ + "/" + path_ + "/" + std::to_string(index) + "/" + nameFor(upstreamURL);
}

// Returns a copy, since another thread may add a URL and move the table's strings once the lock is
// released.
std::optional<std::string> HttpLayerLoad::upstreamURL(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= urls_.size()) return std::nullopt;
  return urls_[index];
}

bool HttpLayerLoad::serve(std::size_t index, const std::string& range, const Send& send) {
  const auto url = upstreamURL(index);
  if (!url) return send(emptyAnswer(404));
  if (url->empty()) {
    recordFailure(HttpFailures::unsupportedURL(), index == 0);
    return send(emptyAnswer(404));
  }
  // Kept and held bytes are tried before the failure check below, so what was already fetched can
  // still be served after the load has failed.
  if (auto kept = keptAnswer(index, range)) return send(*kept);
  if (auto held = heldBody(index)) return serveHeld(*held, range, send);
  if (passedBefore(index, firstByteOf(range))) {
    // A server without ranges, a file too large to hold: what went by cannot be had again.
    recordFailure(HttpFailures::rangesUnavailable(gWholeBodyLimit), index == 0);
    send(emptyAnswer(416));
    return false;
  }
  // Once the load failed for good nothing more is fetched: its readers end where the data
  // they could have ended, instead of skipping what is missing.
  if (const long status = failedStatus()) {
    send(emptyAnswer(status));
    return false;
  }
  HttpLayerExchange exchange(*this, index, range, send);
  // What the load kept of the answer goes first; only the rest is fetched.
  if (auto prefix = keptPrefix(index, range, *url)) {
    if (!exchange.startFrom(prefix->head, prefix->bytes)) return false;
  }
  HttpUpstream::Outcome outcome;
  int inARow = 0;
  for (int attempt = 1;; ++attempt) {
    // Both figures are taken before the attempt: the bytes decide afterwards whether the row of
    // fruitless attempts starts again, the heads whether an answer reached the exchange.
    const std::uint64_t before = exchange.progress();
    const int heads = exchange.heads();
    exchange.asking();
    outcome =
        HttpUpstream::fetch(*url, rules_, exchange.rangeToAsk(), exchange, exchange.ifRange());
    if (exchange.heads() == heads) countRequests(outcome.requests);
    if (exchange.complete() || (!outcome.error && !outcome.stoppedByReceiver)) {
      return exchange.finish();
    }
    // A reader that went away (a seek, a closed player), or an owner, is no failure.
    if ((exchange.readerGone() && !exchange.holding()) || cancelled()) return false;
    // Trying again would not help, as the bytes already sent belong to an answer the new one does
    // not continue.
    if (exchange.unjoinable()) {
      outcome.error = HttpFailures::changedWhileRead();
      break;
    }
    // Stopped without an error: a playlist larger than the layer reads, or a load let go.
    if (outcome.stoppedByReceiver || !outcome.transient) break;
    // An attempt that brought bytes counts as the first failure of a new row. With kAttempts at 4,
    // the waits in a fruitless row are 50, 100 and 200 ms, and the fourth failure ends the loop
    // without a wait.
    inARow = exchange.progress() > before ? 1 : inARow + 1;
    if (inARow >= kAttempts || attempt >= kMaxAttempts || abandoned()) break;
    std::this_thread::sleep_for(kFirstBackoff * (1 << (inARow - 1)));
  }
  // Stopped without an error: an answer over one of the layer's limits.
  const NSErrorPtr error = outcome.error            ? outcome.error
                           : exchange.limitBroken() ? exchange.limitBroken()
                                                    : HttpFailures::forStatus(502);
  exchange.fail(error);
  // A failure without an HTTP error status, such as a dropped connection, is reported to readers
  // as 502.
  const long status = outcome.status >= 400 ? outcome.status : 502;
  recordFailure(error, index == 0, status);
  // After the head has gone out no second answer can begin on this connection; closing it is how
  // the reader learns that the body is short.
  if (exchange.sentAnything() || exchange.readerGone()) return false;
  send(emptyAnswer(status));
  return false;
}

long HttpLayerLoad::failedStatus() const {
  std::lock_guard lock(mutex_);
  return failure_ ? failedStatus_ : 0;
}

bool HttpLayerLoad::serveHeld(const HttpHeldBody& held, const std::string& range,
                              const Send& send) {
  const std::uint64_t total = held.total();
  const std::uint64_t first = firstByteOf(range);
  const auto last = lastByteOf(range);
  // An empty file passes this test and is answered with a Content-Length of 0, since no first byte
  // could lie inside it.
  if (first >= total && total > 0) {
    send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(total) +
         "\r\nContent-Length: 0\r\n\r\n");
    return false;
  }
  // `end` is one past the last byte and is cut to the file: "bytes=0-99" gives 100, or 60 when the
  // file has 60 bytes.
  const std::uint64_t end = last ? std::min(*last + 1, total) : total;
  // Checked before the head is sent, while an error status can still be given.
  if (held.failedBefore(first + 1) && first < end) {
    send(emptyAnswer(502));
    return false;
  }
  const bool partial = !range.empty();
  std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  if (!held.contentType().empty() && isFieldText(held.contentType())) {
    head += "Content-Type: " + held.contentType() + "\r\n";
  }
  head += "Accept-Ranges: bytes\r\n";
  if (partial && end > first) {
    head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
            std::to_string(total) + "\r\n";
  }
  head += "Content-Length: " + std::to_string(end - first) + "\r\n\r\n";
  if (!send(head)) return false;
  return held.sendRange(first, end, send);
}

void HttpLayerLoad::setWholeBodyLimit(std::uint64_t bytes) {
  gWholeBodyLimit = bytes;
}

std::shared_ptr<HttpHeldBody> HttpLayerLoad::heldBody(std::size_t index) const {
  std::lock_guard lock(mutex_);
  auto it = held_.find(index);
  return it == held_.end() ? nullptr : it->second;
}

// The full `total` is charged at once, before a byte has arrived, so two files cannot be promised
// the same room: with 40 MiB reserved of 64, a file of 30 gets null. Null also comes back when the
// URL already has a held body, so there is never a second one for it.
std::shared_ptr<HttpHeldBody> HttpLayerLoad::reserveHeld(std::size_t index, std::uint64_t total,
                                                         const std::string& contentType) {
  std::lock_guard lock(mutex_);
  if (held_.contains(index) || heldBytes_ + total > gWholeBodyLimit) return nullptr;
  heldBytes_ += total;
  auto held = std::make_shared<HttpHeldBody>(total, contentType);
  held_[index] = held;
  return held;
}

void HttpLayerLoad::noteWithoutRanges(std::size_t index) {
  std::lock_guard lock(mutex_);
  withoutRanges_.insert(index);
}

// Readers of one URL may stand at different places, so only the furthest end counts.
void HttpLayerLoad::notePassed(std::size_t index, std::uint64_t end) {
  std::lock_guard lock(mutex_);
  auto& furthest = furthestPassed_[index];
  furthest = std::max(furthest, end);
}

// With bytes passed up to 5000, a request from 4000 is refused, while one from 5000 can still be
// served by reading on.
bool HttpLayerLoad::passedBefore(std::size_t index, std::uint64_t first) const {
  std::lock_guard lock(mutex_);
  if (!withoutRanges_.contains(index)) return false;
  auto it = furthestPassed_.find(index);
  return it != furthestPassed_.end() && first < it->second;
}

bool HttpLayerLoad::abandoned() const {
  return abandoned_;
}

// Only the first failure is stored and reported. mutex_ is released before handlerMutex_ is taken,
// because setFailureHandler holds handlerMutex_ while failure() takes mutex_.
void HttpLayerLoad::recordFailure(NSErrorPtr error, bool ofSource, long status) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    failure_ = error;
    failedOnSource_ = ofSource;
    failedStatus_ = status;
  }
  std::lock_guard handlers(handlerMutex_);
  // The exchange empties the slot, so the handler runs once. It runs under handlerMutex_, which is
  // what makes forgetHandlers wait for it; a handler must therefore not call the functions here
  // that set or clear handlers.
  if (auto handler = std::exchange(failureHandler_, {})) handler(std::move(error));
}

NSErrorPtr HttpLayerLoad::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool HttpLayerLoad::failedOnSource() const {
  std::lock_guard lock(mutex_);
  return failedOnSource_;
}

void HttpLayerLoad::setPlaylistHandler(
    std::function<void(const std::string&, const std::string&)> handler) {
  std::lock_guard handlers(handlerMutex_);
  playlistHandler_ = std::move(handler);
}

void HttpLayerLoad::playlistRead(const std::string& url, const std::string& text) {
  std::lock_guard handlers(handlerMutex_);
  if (playlistHandler_) playlistHandler_(url, text);
}

// Looking for a failure under handlerMutex_ leaves no gap: one stored earlier is seen here, and
// one stored later has to wait for the lock in recordFailure and then finds the new handler.
void HttpLayerLoad::setFailureHandler(std::function<void(NSErrorPtr)> handler) {
  std::lock_guard handlers(handlerMutex_);
  if (auto already = failure()) {
    handler(std::move(already));
    return;
  }
  failureHandler_ = std::move(handler);
}

void HttpLayerLoad::forgetHandlers() {
  // Set before the lock is awaited, so that serve's retry loop can stop even while a handler is
  // still running.
  abandoned_ = true;
  std::lock_guard handlers(handlerMutex_);
  failureHandler_ = {};
  playlistHandler_ = {};
}

void HttpLayerLoad::countRequests(int requests) {
  std::lock_guard lock(mutex_);
  requests_ += requests;
}

int HttpLayerLoad::upstreamRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Ids start at 1, so an exchange's initial 0 matches no transfer. countTransfer and endTransfer
// ignore ids that are not running, which makes ending one twice harmless.
std::uint64_t HttpLayerLoad::startTransfer(Clock::time_point since) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTransfer_++;
  running_[id] = Transfer{since, 0};
  return id;
}

void HttpLayerLoad::countTransfer(std::uint64_t transfer, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (auto it = running_.find(transfer); it != running_.end()) it->second.bytes += bytes;
}

void HttpLayerLoad::endTransfer(std::uint64_t transfer) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(transfer);
  if (it == running_.end()) return;
  finishedBytes_ += it->second.bytes;
  finishedTime_ += Clock::now() - it->second.start;
  running_.erase(it);
}

// Later heads add to what is known: a missing total or validator does not erase an earlier one,
// and range support once seen stays. The content type is replaced each time.
void HttpLayerLoad::keepHead(std::size_t index, std::optional<std::uint64_t> total,
                             const std::string& contentType, bool acceptsRanges,
                             const std::string& validator) {
  std::lock_guard lock(mutex_);
  auto& kept = kept_[index];
  if (total) kept.total = total;
  kept.contentType = contentType;
  kept.acceptsRanges = kept.acceptsRanges || acceptsRanges;
  if (!validator.empty()) kept.validator = validator;
}

std::optional<HttpLayerLoad::KeptPrefix> HttpLayerLoad::keptPrefix(std::size_t index,
                                                                   const std::string& range,
                                                                   const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = kept_.find(index);
  if (it == kept_.end()) return std::nullopt;
  const Kept& kept = it->second;
  // Joined to the rest only when the server sends ranges of the same version.
  if (kept.bytes.empty() || !kept.total || !kept.acceptsRanges || kept.validator.empty()) {
    return std::nullopt;
  }
  const std::uint64_t first = firstByteOf(range);
  const auto last = lastByteOf(range);
  const std::uint64_t end = last ? std::min(*last + 1, *kept.total) : *kept.total;
  const std::uint64_t keptEnd = kept.start + kept.bytes.size();
  // The range must start inside the run and end beyond it. With bytes 0 to 999 kept of 5000,
  // "bytes=200-" yields 800 bytes under a head for 200-4999/5000, a length of 4800. A range that
  // ends inside the run is keptAnswer's to serve.
  if (first < kept.start || first >= keptEnd || end <= keptEnd) return std::nullopt;
  KeptPrefix prefix;
  prefix.head.status = range.empty() ? 200 : 206;
  prefix.head.url = url;
  prefix.head.contentLength = end - first;
  if (!range.empty()) {
    prefix.head.contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) +
                               "/" + std::to_string(*kept.total);
  }
  prefix.head.contentType = kept.contentType;
  prefix.head.acceptsRanges = true;
  prefix.head.validator = kept.validator;
  prefix.bytes = kept.bytes.substr(static_cast<std::size_t>(first - kept.start));
  return prefix;
}

void HttpLayerLoad::keep(std::size_t index, std::uint64_t offset, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (keptBytes_ + bytes.size() > kKeptLimit) return;
  auto& kept = kept_[index];
  // An empty run may begin anywhere. After that only the next byte extends it: a run from 0 with
  // 1000 bytes takes offset 1000 and ignores 500, even if that chunk reaches past its end.
  if (kept.bytes.empty()) kept.start = offset;
  // One run per URL: bytes that do not extend it are not kept.
  if (kept.start + kept.bytes.size() != offset) return;
  kept.bytes.append(bytes);
  keptBytes_ += bytes.size();
}

// The first version kept stays. Both forms are stored and charged: the server's text for
// keptSourcePlaylist, the finished answer for readers.
void HttpLayerLoad::keepPlaylist(std::size_t index, const std::string& text, std::string answer) {
  std::lock_guard lock(mutex_);
  auto& kept = kept_[index];
  if (kept.playlistText || keptBytes_ + text.size() + answer.size() > kKeptLimit) return;
  keptBytes_ += text.size() + answer.size();
  kept.playlistText = text;
  kept.playlistAnswer = std::move(answer);
}

std::optional<std::string> HttpLayerLoad::keptSourcePlaylist() const {
  std::lock_guard lock(mutex_);
  auto it = kept_.find(0);
  if (it == kept_.end()) return std::nullopt;
  return it->second.playlistText;
}

std::optional<std::string> HttpLayerLoad::keptAnswer(std::size_t index,
                                                     const std::string& range) const {
  std::lock_guard lock(mutex_);
  auto it = kept_.find(index);
  if (it == kept_.end()) return std::nullopt;
  const Kept& kept = it->second;
  const std::uint64_t first = firstByteOf(range);
  // A playlist is read from its start, whole.
  if (kept.playlistText && first == 0) return kept.playlistAnswer;
  if (kept.bytes.empty()) return std::nullopt;
  const auto last = lastByteOf(range);
  // An open range needs the file's size to know where it ends.
  if (!last && !kept.total) return std::nullopt;
  const std::uint64_t end = last ? *last + 1 : *kept.total;
  if (kept.total && end > *kept.total) return std::nullopt;
  // For a run from 1000 with 2000 bytes, "bytes=1500-1999" gives first 1500 and end 2000, and so
  // 500 bytes copied from offset 500 of the run.
  if (first < kept.start || end <= first || end > kept.start + kept.bytes.size()) {
    return std::nullopt;
  }
  const bool partial = !range.empty();
  std::string answer = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  if (!kept.contentType.empty() && isFieldText(kept.contentType)) {
    answer += "Content-Type: " + kept.contentType + "\r\n";
  }
  if (kept.acceptsRanges) answer += "Accept-Ranges: bytes\r\n";
  if (partial) {
    answer += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(end - 1) +
              "/" + (kept.total ? std::to_string(*kept.total) : std::string("*")) + "\r\n";
  }
  answer += "Content-Length: " + std::to_string(end - first) + "\r\n\r\n";
  answer.append(kept.bytes, first - kept.start, end - first);
  return answer;
}

std::uint64_t HttpLayerLoad::bytesReceived() const {
  std::lock_guard lock(mutex_);
  std::uint64_t bytes = finishedBytes_;
  for (const auto& [id, transfer] : running_) bytes += transfer.bytes;
  return bytes;
}

// Times of parallel transfers are added, not overlapped, so the result is the rate of an average
// transfer: two that each bring 1 MB in the same 2 seconds give 2 MB over 4 seconds, 4 Mbit/s.
double HttpLayerLoad::observedBitrate() const {
  std::lock_guard lock(mutex_);
  std::uint64_t bytes = finishedBytes_;
  std::chrono::duration<double> time = finishedTime_;
  const auto now = Clock::now();
  for (const auto& [id, transfer] : running_) {
    bytes += transfer.bytes;
    time += now - transfer.start;
  }
  if (bytes == 0 || time.count() <= 0) return 0;
  return static_cast<double>(bytes) * 8 / time.count();
}
