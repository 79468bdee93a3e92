#pragma once

#include <string>
#include <vector>

#include "tests/support/OriginHttpServer.h"

// A small HTTP/1.1 server on 127.0.0.1 that serves the files of one folder, for the tests and
// benchmarks that need media over HTTP: GET of a file inside the folder answers 200 with the
// whole file, or 206 with the part a "Range: bytes=N-" or "bytes=N-M" asks for; anything else
// (another method, a missing file, a path with "..") answers 404. Connections stay open for
// further requests, as a CDN's do. Every request line is recorded, so a benchmark can count
// them. An OriginHttpServer without rules or pacing. Stops and joins its threads when
// destroyed.
class FolderHttpServer {
 public:
  explicit FolderHttpServer(std::string folder);

  // http://127.0.0.1:<port>/<path>
  std::string urlFor(const std::string& path) const { return server_.urlFor(path); }
  // The request lines received so far ("GET /a.m3u8 HTTP/1.1"), in order of arrival.
  std::vector<std::string> requests() const;
  void clearRequests() { server_.clearRequests(); }

 private:
  OriginHttpServer server_;
};
