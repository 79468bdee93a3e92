#include "platform/net/HttpLayerLoad.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/net/HttpFailures.h"
#include "platform/net/HttpUpstream.h"

namespace {

// How often a request is tried before its failure counts: a server may drop a connection
// or answer 5xx once.
constexpr int kAttempts = 3;
constexpr std::size_t kMaxPlaylist = 16U * 1024 * 1024;
constexpr std::size_t kMaxURLs = 1U << 20;
constexpr std::size_t kKeptLimit = 32U * 1024 * 1024;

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
  if (name.size() > 80) name = name.substr(name.size() - 80);
  return name.empty() || name == "." || name == ".." ? std::string("media") : name;
}

const char* reasonPhrase(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 404:
      return "Not Found";
    case 502:
      return "Bad Gateway";
    default:
      return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "OK";
  }
}

std::string emptyAnswer(long status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
         "\r\nContent-Length: 0\r\n\r\n";
}

// "bytes=S-" or "bytes=S-E": the first byte asked for (0 otherwise).
std::uint64_t firstByteOf(const std::string& range) {
  if (!range.starts_with("bytes=")) return 0;
  char* rest = nullptr;
  const unsigned long long first = std::strtoull(range.c_str() + 6, &rest, 10);
  return rest && *rest == '-' ? first : 0;
}

// "bytes=S-E": E, when given.
std::optional<std::uint64_t> lastByteOf(const std::string& range) {
  const auto dash = range.find('-');
  if (!range.starts_with("bytes=") || dash == std::string::npos || dash + 1 >= range.size()) {
    return std::nullopt;
  }
  char* rest = nullptr;
  const unsigned long long last = std::strtoull(range.c_str() + dash + 1, &rest, 10);
  if (!rest || *rest != '\0') return std::nullopt;
  return last;
}

// The total length in a Content-Range value ("bytes 0-99/1000").
std::optional<std::uint64_t> totalOf(const std::string& contentRange) {
  const auto slash = contentRange.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  char* rest = nullptr;
  const unsigned long long total = std::strtoull(contentRange.c_str() + slash + 1, &rest, 10);
  if (rest == contentRange.c_str() + slash + 1 || *rest != '\0') return std::nullopt;
  return total;
}

bool isFieldText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

// One reader's request as it passes through: the upstream answer's head and body, turned
// into the answer the reader gets.
class HttpLayerExchange : public HttpUpstream::Receiver {
 public:
  HttpLayerExchange(HttpLayerLoad& load, std::size_t index, std::uint64_t firstByte,
                    const HttpLayerLoad::Send& send)
      : load_(load), index_(index), firstByte_(firstByte), position_(firstByte), send_(send) {}
  ~HttpLayerExchange() override {
    if (transfer_) load_.endTransfer(transfer_);
  }

  bool head(const HttpUpstream::Head& head) override {
    head_ = head;
    headSeen_ = true;
    // Counted before the reader can have the answer.
    load_.countRequests(head.requests);
    transfer_ = load_.startTransfer();
    // A server that ignores the range sends the whole: the bytes before the range are
    // skipped.
    skip_ = head.status == 200 ? firstByte_ : 0;
    return true;
  }

  bool stopped() const override { return load_.cancelled(); }

  bool body(const char* bytes, std::size_t length) override {
    if (load_.cancelled()) return false;
    load_.countTransfer(transfer_, length);
    std::string_view chunk(bytes, length);
    const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, length));
    skip_ -= skipped;
    chunk.remove_prefix(skipped);
    if (chunk.empty()) return true;
    if (!decided_) {
      held_.append(chunk);
      if (held_.size() < load_.playlists_->sniffLength()) return true;
      decide();
      if (playlist_) return true;
      chunk = {};
    }
    if (playlist_) {
      held_.append(chunk);
      if (held_.size() <= kMaxPlaylist) return true;
      limitBroken_ = HttpFailures::tooLarge("playlist", kMaxPlaylist);
      held_.clear();
      held_.shrink_to_fit();
      return false;
    }
    if (!headSent_ && !sendHead()) return false;
    if (!held_.empty()) {
      const std::string held = std::move(held_);
      held_.clear();
      if (!passOn(held)) return false;
    }
    return chunk.empty() || passOn(chunk);
  }

  // After the whole body arrived: the rest of the answer. False when the connection must
  // close.
  bool finish() {
    if (!decided_) decide();
    if (playlist_) {
      load_.playlistRead(head_.url, held_);
      const HttpPlaylistFormat& playlists = *load_.playlists_;
      const std::string rewritten = playlists.rewrite(
          held_, head_.url, [this](const std::string& url) { return load_.localURLFor(url); });
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + playlists.contentType() +
                           "\r\nContent-Length: " + std::to_string(rewritten.size()) + "\r\n\r\n" +
                           rewritten;
      if (playlists.isFinal(held_)) load_.keepPlaylist(index_, held_, answer);
      return sendToReader(answer);
    }
    if (!headSent_ && !sendHead()) return false;
    if (!held_.empty() && !passOn(held_)) return false;
    return knownLength_;
  }

  bool readerGone() const { return readerGone_; }
  // The limit the answer broke, when it broke one (the transfer was stopped for it).
  const NSErrorPtr& limitBroken() const { return limitBroken_; }
  bool headSeen() const { return headSeen_; }
  bool sentAnything() const { return headSent_; }

 private:
  void decide() {
    decided_ = true;
    playlist_ = firstByte_ == 0 && load_.playlists_->looksLikePlaylist(held_);
  }

  bool sendHead() {
    headSent_ = true;
    long status = head_.status;
    std::optional<std::uint64_t> length = head_.contentLength;
    std::optional<std::string> contentRange =
        status == 206 && head_.contentRange && isFieldText(*head_.contentRange) ? head_.contentRange
                                                                                : std::nullopt;
    if (status == 200 && firstByte_ > 0) {
      // The server sent the whole; the reader asked from firstByte_.
      status = 206;
      if (length && *length > firstByte_) {
        contentRange = "bytes " + std::to_string(firstByte_) + "-" + std::to_string(*length - 1) +
                       "/" + std::to_string(*length);
        length = *length - firstByte_;
      } else {
        length.reset();
      }
    }
    if (status != 200 && status != 206) status = 200;
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    if (!head_.contentType.empty() && isFieldText(head_.contentType)) {
      text += "Content-Type: " + head_.contentType + "\r\n";
    }
    if (head_.acceptsRanges || contentRange) text += "Accept-Ranges: bytes\r\n";
    if (contentRange) text += "Content-Range: " + *contentRange + "\r\n";
    knownLength_ = length.has_value();
    std::optional<std::uint64_t> total = contentRange    ? totalOf(*contentRange)
                                         : status == 200 ? length
                                                         : std::nullopt;
    load_.keepHead(index_, total, head_.contentType, head_.acceptsRanges || contentRange);
    text += knownLength_ ? "Content-Length: " + std::to_string(*length) + "\r\n"
                         : std::string("Connection: close\r\n");
    return sendToReader(text + "\r\n");
  }

  // Body bytes to the reader, kept for the load's other readers.
  bool passOn(std::string_view bytes) {
    load_.keep(index_, position_, bytes);
    position_ += bytes.size();
    return sendToReader(bytes);
  }

  bool sendToReader(std::string_view bytes) {
    if (readerGone_) return false;
    if (!send_(bytes)) readerGone_ = true;
    return !readerGone_;
  }

  HttpLayerLoad& load_;
  const std::size_t index_;
  const std::uint64_t firstByte_;
  std::uint64_t position_;
  const HttpLayerLoad::Send& send_;
  HttpUpstream::Head head_;
  std::uint64_t transfer_ = 0;
  std::uint64_t skip_ = 0;
  std::string held_;
  bool decided_ = false;
  bool playlist_ = false;
  bool headSent_ = false;
  bool knownLength_ = false;
  bool readerGone_ = false;
  bool headSeen_ = false;
  NSErrorPtr limitBroken_;
};

HttpLayerLoad::HttpLayerLoad(std::string path, std::string address, const std::string& url,
                             HttpRequestRules rules,
                             std::shared_ptr<const HttpPlaylistFormat> playlists)
    : path_(std::move(path)),
      address_(std::move(address)),
      rules_(std::move(rules)),
      playlists_(std::move(playlists)) {
  entryURL_ = localURLFor(url);
}

std::string HttpLayerLoad::localURLFor(const std::string& upstreamURL) {
  std::size_t index;
  {
    std::lock_guard lock(mutex_);
    if (auto known = indexOf_.find(upstreamURL); known != indexOf_.end()) {
      index = known->second;
    } else if (urls_.size() >= kMaxURLs) {
      index = kMaxURLs;  // answers 404
    } else {
      index = urls_.size();
      urls_.push_back(upstreamURL);
      indexOf_.emplace(upstreamURL, index);
    }
  }
  return address_ + "/" + path_ + "/" + std::to_string(index) + "/" + nameFor(upstreamURL);
}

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
  if (auto kept = keptAnswer(index, range)) return send(*kept);
  const std::uint64_t firstByte = firstByteOf(range);
  HttpUpstream::Outcome outcome;
  bool answerStarted = false;
  NSErrorPtr limitBroken;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    HttpLayerExchange exchange(*this, index, firstByte, send);
    outcome = HttpUpstream::fetch(*url, rules_, range, exchange);
    limitBroken = exchange.limitBroken();
    if (!exchange.headSeen()) countRequests(outcome.requests);
    // A reader that went away (a seek, a closed player), or an owner, is no failure.
    if (exchange.readerGone() || cancelled()) return false;
    if (!outcome.error && !outcome.stoppedByReceiver) return exchange.finish();
    // Once the reader has part of the answer, another attempt cannot be joined to it.
    answerStarted = exchange.sentAnything();
    const bool retryable = outcome.status == 0 || outcome.status >= 500;
    if (answerStarted || !retryable || outcome.stoppedByReceiver) break;
  }
  // Stopped without an error: an answer over one of the layer's limits.
  recordFailure(outcome.error ? outcome.error
                : limitBroken ? limitBroken
                              : HttpFailures::forStatus(502),
                index == 0);
  if (answerStarted) return false;
  send(emptyAnswer(outcome.status >= 400 ? outcome.status : 502));
  return false;
}

void HttpLayerLoad::recordFailure(NSErrorPtr error, bool ofSource) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    failure_ = error;
    failedOnSource_ = ofSource;
  }
  std::lock_guard handlers(handlerMutex_);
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

void HttpLayerLoad::setFailureHandler(std::function<void(NSErrorPtr)> handler) {
  std::lock_guard handlers(handlerMutex_);
  if (auto already = failure()) {
    handler(std::move(already));
    return;
  }
  failureHandler_ = std::move(handler);
}

void HttpLayerLoad::forgetHandlers() {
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

std::uint64_t HttpLayerLoad::startTransfer() {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTransfer_++;
  running_[id] = Transfer{Clock::now(), 0};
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

void HttpLayerLoad::keepHead(std::size_t index, std::optional<std::uint64_t> total,
                             const std::string& contentType, bool acceptsRanges) {
  std::lock_guard lock(mutex_);
  auto& kept = kept_[index];
  if (total) kept.total = total;
  kept.contentType = contentType;
  kept.acceptsRanges = kept.acceptsRanges || acceptsRanges;
}

void HttpLayerLoad::keep(std::size_t index, std::uint64_t offset, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (keptBytes_ + bytes.size() > kKeptLimit) return;
  auto& kept = kept_[index];
  if (kept.bytes.empty()) kept.start = offset;
  // One run per URL: bytes that do not extend it are not kept.
  if (kept.start + kept.bytes.size() != offset) return;
  kept.bytes.append(bytes);
  keptBytes_ += bytes.size();
}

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
  if (!last && !kept.total) return std::nullopt;
  const std::uint64_t end = last ? *last + 1 : *kept.total;
  if (kept.total && end > *kept.total) return std::nullopt;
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
