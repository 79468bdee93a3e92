#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/HttpPlaylistFormat.h"
#include "platform/net/HttpRequestRules.h"

class HttpLayerLoad;

// The project's own HTTP layer: every request a network source causes goes through it,
// whoever makes it (the real engine's mpv core, FFmpeg's HLS reader inside it, the FFmpeg
// reading that describes or exports an asset). It is a small HTTP server inside the process, bound
// to 127.0.0.1 on a port the system picks, that those readers are pointed at instead of the content
// server:
//
//   reader ──GET http://127.0.0.1:<port>/<load>/<n>/<name>──> HttpLayer (a thread per connection)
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
// (and its paths answer 404) once its owner lets go of it.
class HttpLayer {
 public:
  // The process's layer, started on first use.
  static HttpLayer& shared();

  // A new load for the network source at `url` (http or https), requests made under
  // `rules`, the playlists its readers get recognised and rewritten by `playlists`. Its
  // paths answer while the returned load lives.
  std::shared_ptr<HttpLayerLoad> open(const std::string& url, HttpRequestRules rules,
                                      std::shared_ptr<const HttpPlaylistFormat> playlists);

  // "http://127.0.0.1:<port>"
  const std::string& address() const { return address_; }

 private:
  HttpLayer();
  void acceptLoop();
  void serveConnection(int connection);
  std::shared_ptr<HttpLayerLoad> find(const std::string& token);

  int listener_ = -1;
  std::string address_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<HttpLayerLoad>> loads_;
};
