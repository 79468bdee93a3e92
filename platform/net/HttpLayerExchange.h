#pragma once

#include <chrono>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpLayerLoad.h"
#include "platform/net/HttpUpstream.h"

class HttpHeldBody;

// One reader's request as it passes through the HTTP layer (see HttpLayer.h): the upstream
// answers, one per attempt, joined into the one answer the reader gets.
//
//   attempt 1: the reader's range ──> head: the reader's answer head (200, or 206 for a range)
//   attempt n: "bytes=<next byte>-[<last>]", If-Range: the first answer's validator
//              ──> 206 from that byte, or 200 (a server without ranges): the bytes before it
//                  are skipped; another version of the file cannot be joined (unjoinable)
//
// A body that starts a playlist (the load's HttpPlaylistFormat tells) is held whole and
// rewritten at the end (finish). A server
// without ranges (a 200 to a range, or "Accept-Ranges: none") whose file fits the layer's
// limit has its whole body held for every reader of the load (HttpHeldBody): the fetch goes
// on to the end when this reader leaves. A 200 to a range gives the reader the range it asked
// for, as a 206.
class HttpLayerExchange : public HttpUpstream::Receiver {
 public:
  HttpLayerExchange(HttpLayerLoad& load, std::size_t index, const std::string& range,
                    const HttpLayerLoad::Send& send);
  ~HttpLayerExchange() override;

  // Answers the reader's start from bytes the load kept (`head` as the first answer's):
  // the attempts fetch what follows. False once the reader has gone.
  bool startFrom(const HttpUpstream::Head& head, std::string_view prefix);
  // The Range and If-Range fields of the next attempt.
  std::string rangeToAsk() const;
  std::string ifRange() const;
  // The next attempt's request goes upstream now: the time its answer's transfer is measured
  // over starts here (the last attempt's transfer ends).
  void asking();

  bool head(const HttpUpstream::Head& head) override;
  bool body(const char* bytes, std::size_t length) override;
  // The load's owner let go: the transfer stops, even while the server sends nothing.
  bool stopped() const override { return load_.cancelled(); }
  // The limit the answer broke (the transfer was stopped for it); null when none.
  const NSErrorPtr& limitBroken() const { return limitBroken_; }

  // After the last attempt's whole body arrived, or the reader's range was complete: the rest
  // of the answer. False when the connection must close.
  bool finish();
  // The fetch failed for good: a held body ends with `error` where it stands.
  void fail(const NSErrorPtr& error);

  bool readerGone() const { return readerGone_; }
  // Every byte the reader asked for went to it; the upstream transfer was stopped (or the
  // held body's fetch went on to its end).
  bool complete() const { return complete_ && !holding(); }
  // The last attempt's answer cannot continue the reader's (another version of the file, or
  // a part other than the one asked for).
  bool unjoinable() const { return unjoinable_; }
  bool holding() const { return held_ != nullptr; }
  // Heads seen so far (each attempt's answer with a body).
  int heads() const { return heads_; }
  bool sentAnything() const { return headSent_; }
  // The bytes that arrived so far: of the reader's range, and of a held body.
  std::uint64_t progress() const;

 private:
  std::uint64_t want() const { return firstByte_ + received_; }
  void decide();
  void decideHold();
  void deliver(std::string_view chunk);
  bool sendHead();
  bool passOn(std::string_view bytes);
  bool sendToReader(std::string_view bytes);

  HttpLayerLoad& load_;
  const std::size_t index_;
  const std::string range_;
  const std::uint64_t firstByte_;
  const std::optional<std::uint64_t> lastByte_;
  const HttpLayerLoad::Send& send_;
  HttpUpstream::Head head_;  // the first answer's
  int heads_ = 0;
  std::uint64_t transfer_ = 0;
  std::chrono::steady_clock::time_point askedAt_ = std::chrono::steady_clock::now();
  // The file's byte that the attempt's next body byte is.
  std::uint64_t fileAt_ = 0;
  // Bytes of the reader's range that arrived: passed on, or held to see what they are.
  std::uint64_t received_ = 0;
  std::string sniffed_;
  bool decided_ = false;
  bool playlist_ = false;
  bool headSent_ = false;
  bool knownLength_ = false;
  bool readerGone_ = false;
  bool complete_ = false;
  bool unjoinable_ = false;
  // A server without ranges: whether its body may be held, the bytes from the file's start
  // while that is being decided, and the held body.
  bool holdCandidate_ = false;
  std::string fileStart_;
  std::shared_ptr<HttpHeldBody> held_;
  NSErrorPtr limitBroken_;
};
