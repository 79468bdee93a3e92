#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LoopbackHttpListener.h"

// A content server for the HTTP layer's tests and benchmarks: it serves the files of one
// folder (200, or 206 for "Range: bytes=N-" and "bytes=N-M"; keep-alive connections) on a
// loopback address of its own choosing, 127.0.0.1 or 127.0.0.2, so that two servers are two
// origins. Every file answer carries validators (an ETag made from the body, a fixed
// Last-Modified), and an If-Range that names another ETag gets the whole body (200). Paths
// can be given rules: answer with a redirect, a status, a Set-Cookie field, only to requests
// that carry a cookie, cut the body at a byte (the connection closes there), or ignore
// ranges as a server without range support does; a rule may hold for its first few requests
// only. It can wait before each answer and pace its bytes, and it measures the rate at which
// it sent each body. Every request head, and every body it sent (or began), is recorded.
// Stops and joins its threads when destroyed.
class OriginHttpServer {
 public:
  struct Rule {
    std::optional<int> status;                  // answer this status with an empty body
    std::optional<std::string> location;        // with `status` (302 by default): a redirect
    std::optional<std::string> setCookie;       // a Set-Cookie field on the answer
    std::optional<std::string> requiredCookie;  // "name=value" the Cookie field must hold (403)
    int afterServed = 0;  // the rule applies once the path was served this many times
    int times = 0;        // the rule applies to this many requests, then no more (0: all)
    // The body stops at this byte of the file (its head promised more): the connection
    // closes there, as when a network drops it.
    std::optional<std::uint64_t> cutAt;
    enum class Ranges {
      Served,   // 206 for a range
      Ignored,  // 200 with the whole body, no Accept-Ranges field (a plain file server)
      Refused,  // 200 with the whole body and "Accept-Ranges: none"
    };
    Ranges ranges = Ranges::Served;

    static Rule redirect(std::string to, int status = 302) {
      Rule rule;
      rule.status = status;
      rule.location = std::move(to);
      return rule;
    }
    static Rule answer(int status) {
      Rule rule;
      rule.status = status;
      return rule;
    }
    static Rule settingCookie(std::string field) {
      Rule rule;
      rule.setCookie = std::move(field);
      return rule;
    }
    static Rule needingCookie(std::string pair) {
      Rule rule;
      rule.requiredCookie = std::move(pair);
      return rule;
    }
    // The body cut at byte `at` of the file, for the first `times` answers (0: every one).
    static Rule cut(std::uint64_t at, int times = 0) {
      Rule rule;
      rule.cutAt = at;
      rule.times = times;
      return rule;
    }
    static Rule withRanges(Ranges ranges) {
      Rule rule;
      rule.ranges = ranges;
      return rule;
    }
    Rule& forTimes(int count) {
      times = count;
      return *this;
    }
  };
  struct Pacing {
    std::chrono::milliseconds delay{0};  // before each answer's head
    std::uint64_t bytesPerSecond = 0;    // 0: as fast as the connection takes them
  };
  struct Request {
    std::string path;                          // the target without its query
    std::string head;                          // request line and fields, as received
    std::chrono::steady_clock::time_point at;  // when its head was read
  };
  // A body the server began to send: its path, the first byte of the file it began at, and
  // how many bytes went (all of them unless cut or left by the client).
  struct Body {
    std::string path;
    std::uint64_t first = 0;
    std::uint64_t bytes = 0;
    bool whole = false;  // every byte its head promised went
  };

  explicit OriginHttpServer(std::string folder, std::string host = "127.0.0.1");
  OriginHttpServer(std::string folder, std::string host, Pacing pacing);
  ~OriginHttpServer();
  OriginHttpServer(const OriginHttpServer&) = delete;
  OriginHttpServer& operator=(const OriginHttpServer&) = delete;

  // http://<host>:<port>/<path>
  std::string urlFor(const std::string& path) const;
  // Rules for "/<path>" (without query). Call before the requests it is for.
  void setRule(const std::string& path, Rule rule);
  // A file served from memory at "/<path>" (a playlist written by a test).
  void setFile(const std::string& path, std::string body);
  // A file served from memory that changes as it is served: the n-th GET of "/<path>" from now
  // on answers the n-th body, and the last one after that (a live playlist that grows each
  // time a reader reloads it).
  void setFileSequence(const std::string& path, std::vector<std::string> bodies);

  std::vector<Request> requests() const;
  void clearRequests();
  // Of the paced bodies (whole, or as far as the client read them): bytes over the time from
  // reading each one's request to beginning to send its last slice, in bits per second; 0
  // before any. A reader that times each answer from its request to its last byte can never
  // measure more, however late its threads run: it asked before the server read the
  // request, and has the last byte only after the server began to send it.
  double measuredBitrate() const;
  // The bodies (200 or 206) of "/<path>" sent in whole so far.
  int bodiesSent(const std::string& path) const;
  // Every body begun so far, in order.
  std::vector<Body> bodies() const;
  // Body bytes sent so far, paced or not.
  std::uint64_t bytesSent() const;
  // Waits until no answer is being written: every one begun has gone whole, been cut, or
  // found its reader gone. A reader can hold a whole body before the server's send has
  // returned and counted it, so a test that compares bodies() or bytesSent() with what a
  // reader got waits for this first. False when an answer is still being written after
  // `bound` (a reader that stopped reading).
  bool awaitAnswers(std::chrono::milliseconds bound = std::chrono::seconds(30)) const;
  // The ETag the server gives `body`.
  static std::string etagOf(const std::string& body);

 private:
  bool answer(int connection, const std::string& head);
  // The body a GET of `path` answers now (the next of its sequence, if it has one).
  std::optional<std::string> bodyOf(const std::string& path);

  std::string folder_;
  std::string host_;
  Pacing pacing_;
  mutable std::mutex mutex_;
  // Signalled as each answer ends.
  mutable std::condition_variable answered_;
  int answering_ = 0;
  std::vector<Request> requests_;
  std::map<std::string, Rule> rules_;
  std::map<std::string, int> served_;
  std::map<std::string, int> applied_;
  std::vector<Body> sentBodies_;
  std::map<std::string, std::string> files_;
  std::map<std::string, int> bodiesSent_;
  // Sequences of bodies, with the index of the next one served.
  std::map<std::string, std::pair<std::vector<std::string>, std::size_t>> sequences_;
  std::uint64_t pacedBytes_ = 0;
  std::chrono::duration<double> pacedTime_{0};
  // Last: it stops (and no answer runs) before the rest goes.
  LoopbackHttpListener listener_;
};
