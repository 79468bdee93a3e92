#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpPlaylistFormat.h"
#include "platform/net/HttpRequestRules.h"

class HttpLayerLoad;

// The project's own HTTP layer: every request a network source causes goes through it,
// whoever makes it (the real engine's mpv core, FFmpeg's HLS reader inside it, the FFmpeg
// reading that describes or exports an asset). It is a small HTTP server inside the process, bound
// to 127.0.0.1 on a port the system picks, that those readers are pointed at instead of the content
// server:
//
//   reader ──GET http://127.0.0.1:<port>/<load>/<n>/<name>──> HttpLayer (see acceptLoop)
//     <load>: 32 random hex digits, the path of one live HttpLayerLoad (else 404)
//     <n>:    a URL the load knows: its source's URL (0), or one a playlist it served named
//           │
//           v
//   HttpLayerLoad::serve ──> HttpUpstream::fetch (libcurl) ──> content server
//       rules of the source: header fields to its origin only, cookies, ≤ 10 redirects
//           │
//           ├─ a playlist (the load's HttpPlaylistFormat; for HLS a body that starts "#EXTM3U"):
//           │  read whole, every URI rewritten to a URL of the load, so the reader's nested
//           │  requests come back here
//           ├─ other bodies: passed on as they arrive (ranges as asked)
//           ├─ bytes and transfer time counted: the observed bitrate
//           └─ 400 or more, refused, cut short, stalled (after retries): the load's failure,
//              reported to its owner; the reader gets the status (or 502)
//
// The layer serves only the URLs of its live loads: it is never an open proxy. A load goes
// (and its paths answer 404) once its owner lets go of it, and what it was fetching stops.
//
// Bounded whatever other local processes do: connections wait for their first request's head
// on one thread (at most kMaxWaiting of them, the oldest closed to make room, kHeadSeconds
// each); only a GET of a live load's path gets a connection thread (at most kMaxServing;
// past that 503), anything else is answered and closed at once. At the open-file limit a
// new connection is refused, and the loop does not spin.
class HttpLayer {
 public:
  // The process's layer, started on first use.
  static HttpLayer& shared();

  // A new load for the network source at `url` (http or https), requests made under
  // `rules`, the playlists its readers get recognised and rewritten by `playlists`. Its
  // paths answer while the returned load lives.
  std::shared_ptr<HttpLayerLoad> open(const std::string& url, HttpRequestRules rules,
                                      std::shared_ptr<const HttpPlaylistFormat> playlists);

  static constexpr std::size_t kMaxWaiting = 256;
  static constexpr int kHeadSeconds = 10;
  static constexpr std::size_t kMaxServing = 128;

  // "http://127.0.0.1:<port>"
  const std::string& address() const { return address_; }
  // `text` (a log line of a library that reads through the layer) with each URL of the
  // layer replaced by the content server's URL it stands for, without its query, or by
  // "(a URL of the player's network layer)" when it stands for none: the layer's paths are
  // secrets of the process. Any thread; does not start the layer.
  static std::string withoutLayerURLs(const std::string& text);
  // The content server's URL (without its query) a URL of the layer stands for; absent for
  // one of no live load.
  std::optional<std::string> upstreamURLFor(const std::string& url);
  // Connections with a thread of their own now.
  std::size_t servingConnections() const;

 private:
  HttpLayer();
  void acceptLoop();
  // Whether the connection's first request is decided (served or refused); false while its
  // head is still coming.
  bool admit(int connection, const std::string& buffer);
  static void refuse(int connection, std::string_view answer);
  void serveConnection(int connection, std::string buffer);
  std::shared_ptr<HttpLayerLoad> find(const std::string& token);

  int listener_ = -1;
  // Kept for the moment the process runs out of descriptors (see acceptLoop).
  int spare_ = -1;
  std::atomic<std::size_t> serving_{0};
  std::string address_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<HttpLayerLoad>> loads_;
};
