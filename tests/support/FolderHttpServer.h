#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on the loopback interface that serves the files of one folder, for
// the tests and benchmarks that need media over HTTP: GET of a file inside the folder answers
// 200 with the whole file, or 206 with the part a "Range: bytes=N-" or "bytes=N-M" asks for;
// anything else (another method, a missing file, a path with "..") answers 404. Connections
// stay open for further requests, as a CDN's do. Every request line is recorded, so a
// benchmark can count them. Stops and joins its threads when destroyed.
class FolderHttpServer {
 public:
  explicit FolderHttpServer(std::string folder);
  ~FolderHttpServer();
  FolderHttpServer(const FolderHttpServer&) = delete;
  FolderHttpServer& operator=(const FolderHttpServer&) = delete;

  // http://127.0.0.1:<port>/<path>
  std::string urlFor(const std::string& path) const;
  // The request lines received so far ("GET /a.m3u8 HTTP/1.1"), in order of arrival.
  std::vector<std::string> requests() const;
  void clearRequests();

 private:
  void acceptLoop();
  void serve(int connection);
  // Answers one request whose head (request line and fields) is `head`; false once the
  // connection cannot take more.
  bool answer(int connection, const std::string& head);

  std::string folder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  // Connections still open, so that destruction can end the workers waiting on them.
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};
