#include "platform/net/HttpLayerExchange.h"

#include <algorithm>

#include "platform/net/HttpFailures.h"
#include "platform/net/HttpHeldBody.h"
#include "platform/net/HttpLayerAnswers.h"

namespace {

constexpr std::size_t kMaxPlaylist = 16U * 1024 * 1024;

// The first byte of a Content-Range value ("bytes 100-199/1000").
std::optional<std::uint64_t> firstOf(const std::string& contentRange) {
  if (!contentRange.starts_with("bytes ")) return std::nullopt;
  char* rest = nullptr;
  const unsigned long long first = std::strtoull(contentRange.c_str() + 6, &rest, 10);
  if (!rest || *rest != '-') return std::nullopt;
  return first;
}

}  // namespace

HttpLayerExchange::HttpLayerExchange(HttpLayerLoad& load, std::size_t index,
                                     const std::string& range, const HttpLayerLoad::Send& send)
    : load_(load),
      index_(index),
      range_(range),
      firstByte_(HttpLayerAnswers::firstByteOf(range)),
      lastByte_(HttpLayerAnswers::lastByteOf(range)),
      send_(send) {}

HttpLayerExchange::~HttpLayerExchange() {
  if (transfer_) load_.endTransfer(transfer_);
}

std::string HttpLayerExchange::rangeToAsk() const {
  if (heads_ == 0 && !held_) return range_;
  // A held body goes on from where it stands, whatever the reader still needs.
  const std::uint64_t from = held_ ? held_->size() : want();
  return "bytes=" + std::to_string(from) + "-" +
         (lastByte_ && !held_ ? std::to_string(*lastByte_) : std::string());
}

std::string HttpLayerExchange::ifRange() const {
  return heads_ > 0 ? head_.validator : std::string();
}

std::uint64_t HttpLayerExchange::progress() const {
  return received_ + fileAt_;
}

bool HttpLayerExchange::startFrom(const HttpUpstream::Head& head, std::string_view prefix) {
  head_ = head;
  heads_ = 1;
  decided_ = true;
  if (!sendHead()) return false;
  received_ = prefix.size();
  load_.notePassed(index_, want());
  return sendToReader(prefix);
}

void HttpLayerExchange::asking() {
  if (transfer_) load_.endTransfer(transfer_);
  transfer_ = 0;
  askedAt_ = std::chrono::steady_clock::now();
}

bool HttpLayerExchange::head(const HttpUpstream::Head& head) {
  // Counted before the reader can have the answer.
  load_.countRequests(head.requests);
  if (transfer_) load_.endTransfer(transfer_);
  transfer_ = load_.startTransfer(askedAt_);
  // Whether this answer's request asked for a range: a resume always does.
  const bool asked = heads_ > 0 || held_ || !range_.empty();
  const bool first = heads_++ == 0;
  if (first) {
    head_ = head;
  } else if (!head.validator.empty() && !head_.validator.empty() &&
             head.validator != head_.validator) {
    // Another version of the file: its bytes do not continue the first's.
    unjoinable_ = true;
    return false;
  }
  std::optional<std::uint64_t> start =
      head.status == 206 && head.contentRange ? firstOf(*head.contentRange) : std::nullopt;
  fileAt_ = head.status == 206 ? start.value_or(want()) : 0;
  if (fileAt_ > (held_ ? held_->size() : want())) {
    // A part after the one asked for: the bytes between would be missing.
    unjoinable_ = true;
    return false;
  }
  // A server without ranges: a whole answer to a range, or one that says so.
  if (head.status == 200 && (head.refusesRanges || asked)) {
    load_.noteWithoutRanges(index_);
    holdCandidate_ = first && head.contentLength && !held_;
  }
  return true;
}

void HttpLayerExchange::decideHold() {
  holdCandidate_ = false;
  if (load_.playlists_->looksLikePlaylist(fileStart_)) return;  // read whole and rewritten
  held_ = load_.reserveHeld(index_, *head_.contentLength, head_.contentType);
  if (held_) held_->append(fileStart_);
  fileStart_.clear();
}

bool HttpLayerExchange::body(const char* bytes, std::size_t length) {
  if (load_.cancelled()) return false;
  load_.countTransfer(transfer_, length);
  std::string_view chunk(bytes, length);
  const std::uint64_t chunkStart = fileAt_;
  fileAt_ += length;
  if (const std::uint64_t limit = load_.bodyLimit(); limit > 0 && fileAt_ > limit) {
    limitBroken_ = HttpFailures::tooLarge("file", static_cast<std::size_t>(limit));
    return false;
  }
  if (holdCandidate_) {
    // The whole body is held unless it is a playlist: its first bytes tell.
    fileStart_.append(chunk);
    if (fileStart_.size() >= load_.playlists_->sniffLength()) decideHold();
  } else if (held_ && fileAt_ > held_->size() && chunkStart <= held_->size()) {
    held_->append(chunk.substr(static_cast<std::size_t>(held_->size() - chunkStart)));
  }
  // The reader's part of the chunk: from the byte it needs next, to the end of its range.
  const std::uint64_t next = want();
  if (fileAt_ > next && !complete_ && !readerGone_) {
    std::string_view part =
        chunk.substr(static_cast<std::size_t>(next - std::min(next, chunkStart)));
    if (lastByte_) {
      const std::uint64_t room = *lastByte_ + 1 - std::min(*lastByte_ + 1, next);
      part = part.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room, part.size())));
    }
    deliver(part);
    if (lastByte_ && want() > *lastByte_) complete_ = true;
  }
  if (held_) {
    // The held body's fetch goes on for the load's other readers, unless its owner let go.
    return !load_.abandoned();
  }
  if (playlist_ && received_ > kMaxPlaylist) {
    limitBroken_ = HttpFailures::tooLarge("playlist", kMaxPlaylist);
    sniffed_.clear();
    sniffed_.shrink_to_fit();
    return false;
  }
  if (playlist_) return true;
  return !readerGone_ && !(complete_ && lastByte_);
}

void HttpLayerExchange::deliver(std::string_view chunk) {
  if (chunk.empty()) return;
  received_ += chunk.size();
  if (!decided_) {
    sniffed_.append(chunk);
    if (sniffed_.size() < load_.playlists_->sniffLength()) return;
    decide();
    if (playlist_) return;
    chunk = {};
  }
  if (playlist_) {
    sniffed_.append(chunk);
    return;
  }
  if (!headSent_ && !sendHead()) return;
  if (!sniffed_.empty()) {
    const std::string start = std::move(sniffed_);
    sniffed_.clear();
    if (!passOn(start)) return;
  }
  if (!chunk.empty()) passOn(chunk);
}

bool HttpLayerExchange::finish() {
  if (held_) held_->finish(nullptr);
  if (readerGone_) return false;
  if (!decided_) decide();
  if (playlist_) {
    load_.playlistRead(head_.url, sniffed_);
    const HttpPlaylistFormat& playlists = *load_.playlists_;
    const std::string rewritten = playlists.rewrite(
        sniffed_, head_.url, [this](const std::string& url) { return load_.localURLFor(url); });
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + playlists.contentType() +
                         "\r\nContent-Length: " + std::to_string(rewritten.size()) + "\r\n\r\n" +
                         rewritten;
    if (playlists.isFinal(sniffed_)) load_.keepPlaylist(index_, sniffed_, answer);
    return sendToReader(answer);
  }
  if (!headSent_ && !sendHead()) return false;
  if (!sniffed_.empty()) {
    const std::string start = std::move(sniffed_);
    sniffed_.clear();
    if (!passOn(start)) return false;
  }
  return knownLength_;
}

void HttpLayerExchange::fail(const NSErrorPtr& error) {
  if (held_) held_->finish(error);
}

void HttpLayerExchange::decide() {
  decided_ = true;
  playlist_ = firstByte_ == 0 && load_.playlists_->looksLikePlaylist(sniffed_);
}

bool HttpLayerExchange::sendHead() {
  headSent_ = true;
  long status = head_.status;
  std::optional<std::uint64_t> length = head_.contentLength;
  std::optional<std::string> contentRange =
      status == 206 && head_.contentRange && HttpLayerAnswers::isFieldText(*head_.contentRange)
          ? head_.contentRange
          : std::nullopt;
  std::optional<std::uint64_t> total = contentRange    ? HttpLayerAnswers::totalOf(*contentRange)
                                       : status == 200 ? length
                                                       : std::nullopt;
  if (status == 200 && (firstByte_ > 0 || lastByte_)) {
    // The server sent the whole; the reader asked for a range: it gets that range.
    status = 206;
    if (total && *total > firstByte_) {
      const std::uint64_t end = lastByte_ ? std::min(*lastByte_ + 1, *total) : *total;
      contentRange = "bytes " + std::to_string(firstByte_) + "-" + std::to_string(end - 1) + "/" +
                     std::to_string(*total);
      length = end - firstByte_;
    } else {
      length.reset();
    }
  }
  if (status != 200 && status != 206) status = 200;
  std::string text =
      "HTTP/1.1 " + std::to_string(status) + " " + HttpLayerAnswers::reasonPhrase(status) + "\r\n";
  if (!head_.contentType.empty() && HttpLayerAnswers::isFieldText(head_.contentType)) {
    text += "Content-Type: " + head_.contentType + "\r\n";
  }
  // The layer serves ranges of whatever has a length: from the server, from what it holds,
  // or, from a server without ranges, by reading on to them.
  const bool ranges = head_.acceptsRanges || contentRange || total;
  if (ranges) text += "Accept-Ranges: bytes\r\n";
  if (contentRange) text += "Content-Range: " + *contentRange + "\r\n";
  knownLength_ = length.has_value();
  load_.keepHead(index_, total, head_.contentType, head_.acceptsRanges || contentRange,
                 head_.validator);
  text += knownLength_ ? "Content-Length: " + std::to_string(*length) + "\r\n"
                       : std::string("Connection: close\r\n");
  return sendToReader(text + "\r\n");
}

bool HttpLayerExchange::passOn(std::string_view bytes) {
  const std::uint64_t at = want() - bytes.size() - sniffed_.size();
  // A held body keeps its bytes itself.
  if (!held_) load_.keep(index_, at, bytes);
  load_.notePassed(index_, at + bytes.size());
  return sendToReader(bytes);
}

bool HttpLayerExchange::sendToReader(std::string_view bytes) {
  if (readerGone_) return false;
  if (!send_(bytes)) readerGone_ = true;
  return !readerGone_;
}
