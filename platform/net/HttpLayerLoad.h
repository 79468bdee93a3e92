#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Foundation/NSError.h"
#include "platform/net/HttpPlaylistFormat.h"
#include "platform/net/HttpRequestRules.h"
#include "platform/net/HttpUpstream.h"

class HttpHeldBody;

// One network source's life in the HTTP layer (see HttpLayer.h for the whole flow): the URLs
// its readers may ask for, the rules every upstream request follows, what the transfers
// measured, and the first failure. It keeps the bytes it passed on (up to 32 MiB), and the
// playlists that cannot change (a master playlist, a media playlist with its end tag; a live
// one is read anew each time), so that a second reader of the same load (the core that plays
// and the FFmpeg reading that describes) gets what was fetched before without a new request. Made
// by HttpLayer::open; the layer serves it while its owner holds it. Thread-safe: the layer's
// connection threads serve it while its owner reads its figures.
class HttpLayerLoad {
 public:
  // Sends bytes to the reader; false once the reader has gone.
  using Send = std::function<bool(std::string_view)>;

  HttpLayerLoad(std::string path, std::string address, const std::string& url,
                HttpRequestRules rules, std::shared_ptr<const HttpPlaylistFormat> playlists);

  // The URL a reader opens for the source itself.
  const std::string& entryURL() const { return entryURL_; }
  // The load's URL for `upstreamURL` (the same URL each time it is asked); the empty string
  // stands for a URI that could not be resolved, whose URL answers 404.
  std::string localURLFor(const std::string& upstreamURL);
  // The index-th URL (empty for one that could not be resolved); absent for no such URL.
  std::optional<std::string> upstreamURL(std::size_t index) const;

  // Answers a reader's GET of the load's `index`th URL with the Range field `range` (empty
  // without one). False when the connection cannot carry another request. An answer that
  // breaks (cut short, a 5xx, a stall) is asked for again from the byte where it broke, up
  // to kAttempts times in a row without a byte coming, with a short wait between: the reader
  // sees one answer.
  bool serve(std::size_t index, const std::string& range, const Send& send);

  // The largest file of a server without byte ranges that a load holds whole, to serve its
  // readers' ranges (64 MiB; all such files of a load together). Over it the layer serves
  // what lies ahead by reading on, and fails the load (NSURLErrorDataLengthExceedsMaximum)
  // when a reader asks for a part that went by.
  static constexpr std::uint64_t kWholeBodyLimit = 64ULL * 1024 * 1024;
  // Another limit, for tests.
  static void setWholeBodyLimit(std::uint64_t bytes);

  // What the transfers measured: body bytes delivered over the time from each answer's
  // request to its last byte, in bits per second (transfers still running count so far);
  // 0 before any byte. Timed from the request, which the layer's thread sends itself, not
  // from the moment it happens to read the answer's head: on a busy machine a thread that
  // reads late finds bytes piled up and would see a network faster than the server's.
  double observedBitrate() const;
  std::uint64_t bytesReceived() const;
  // Requests sent upstream so far, redirects included.
  int upstreamRequests() const;
  // The source's own playlist as the server wrote it, when a reader has had it and it is
  // one that cannot change; absent otherwise.
  std::optional<std::string> keptSourcePlaylist() const;

  // The first request that failed for good (status 400 or more, refused, cut short, stalled
  // after the retries, a refused redirect); null while none has.
  NSErrorPtr failure() const;
  // Whether that failure was of the source's own URL (not of a URL a playlist named).
  bool failedOnSource() const;
  // Called once, on a layer thread, when the first failure happens (at once when one already
  // has). Must not block.
  void setFailureHandler(std::function<void(NSErrorPtr)> handler);
  // Called with the upstream URL and the text (as the server wrote it) of each playlist a
  // reader gets, before the reader has it, on a layer thread. Must not block.
  void setPlaylistHandler(std::function<void(const std::string&, const std::string&)> handler);
  // The most of a body the load reads (0: no limit of its own): a sideloaded text file is
  // read whole by its reader, so its load is given one. Over it the answer ends there and
  // the load fails, with an error that names the limit. Any thread.
  void setBodyLimit(std::uint64_t bytes) { bodyLimit_ = bytes; }
  std::uint64_t bodyLimit() const { return bodyLimit_; }

  // The owner has let go (HttpLayer::open's handle does this): what the load is fetching
  // stops at once, and its paths answer 404. Any thread.
  void cancel() {
    cancelled_ = true;
    abandoned_ = true;
  }
  bool cancelled() const { return cancelled_; }

  // No handler is called once this returns (one running meanwhile is waited for): the owner
  // calls it before it goes, as the layer's threads may still serve the load after that. A
  // whole body being fetched for the load's readers is fetched no further.
  void forgetHandlers();

 private:
  friend class HttpLayerExchange;
  using Clock = std::chrono::steady_clock;

  // `status`: what the reader of a URL of the load is answered from then on.
  void recordFailure(NSErrorPtr error, bool ofSource, long status = 502);
  long failedStatus() const;
  bool serveHeld(const HttpHeldBody& held, const std::string& range, const Send& send);
  std::shared_ptr<HttpHeldBody> heldBody(std::size_t index) const;
  // A held body for the index-th URL, when none is and the limit leaves room for `total`.
  std::shared_ptr<HttpHeldBody> reserveHeld(std::size_t index, std::uint64_t total,
                                            const std::string& contentType);
  void noteWithoutRanges(std::size_t index);
  void notePassed(std::size_t index, std::uint64_t end);
  // Whether a reader got bytes at or past `first` of a URL whose server has no ranges (and
  // whose body is not held).
  bool passedBefore(std::size_t index, std::uint64_t first) const;
  bool abandoned() const;
  void playlistRead(const std::string& url, const std::string& text);
  void countRequests(int requests);
  // The answer to a GET of `index` with `range` from the bytes kept, when they hold it whole.
  std::optional<std::string> keptAnswer(std::size_t index, const std::string& range) const;
  void keepHead(std::size_t index, std::optional<std::uint64_t> total,
                const std::string& contentType, bool acceptsRanges, const std::string& validator);
  // The start of an answer to a GET of `index` with `range` from the bytes kept, when they
  // hold its start but not its end, and the rest can be asked for as a range of the same
  // version: the head the reader gets, and the bytes kept from the range's first.
  struct KeptPrefix {
    HttpUpstream::Head head;
    std::string bytes;
  };
  std::optional<KeptPrefix> keptPrefix(std::size_t index, const std::string& range,
                                       const std::string& url) const;
  void keep(std::size_t index, std::uint64_t offset, std::string_view bytes);
  void keepPlaylist(std::size_t index, const std::string& text, std::string answer);
  // A transfer whose time runs from `since`, when its request went upstream.
  std::uint64_t startTransfer(Clock::time_point since);
  void countTransfer(std::uint64_t transfer, std::size_t bytes);
  void endTransfer(std::uint64_t transfer);

  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> bodyLimit_{0};
  const std::string path_;
  const std::string address_;
  const HttpRequestRules rules_;
  const std::shared_ptr<const HttpPlaylistFormat> playlists_;
  std::string entryURL_;

  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
  std::map<std::string, std::size_t> indexOf_;
  NSErrorPtr failure_;
  bool failedOnSource_ = false;
  long failedStatus_ = 0;
  // Held while a handler is set, cleared or called.
  std::mutex handlerMutex_;
  std::function<void(NSErrorPtr)> failureHandler_;
  std::function<void(const std::string&, const std::string&)> playlistHandler_;
  int requests_ = 0;
  struct Transfer {
    Clock::time_point start;
    std::uint64_t bytes = 0;
  };
  std::map<std::uint64_t, Transfer> running_;
  // One run of bytes per URL, from where its first transfer began.
  struct Kept {
    std::uint64_t start = 0;
    std::string bytes;
    std::optional<std::uint64_t> total;
    std::string contentType;
    bool acceptsRanges = false;
    std::string validator;
    // A playlist that cannot change: the server's text and the reader's whole answer.
    std::optional<std::string> playlistText;
    std::string playlistAnswer;
  };
  std::map<std::size_t, Kept> kept_;
  std::map<std::size_t, std::shared_ptr<HttpHeldBody>> held_;
  std::uint64_t heldBytes_ = 0;
  std::set<std::size_t> withoutRanges_;
  std::map<std::size_t, std::uint64_t> furthestPassed_;
  std::atomic<bool> abandoned_{false};
  std::size_t keptBytes_ = 0;
  std::uint64_t nextTransfer_ = 1;
  std::uint64_t finishedBytes_ = 0;
  std::chrono::duration<double> finishedTime_{0};
};
