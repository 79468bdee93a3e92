#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on the loopback interface for the request benchmark: it serves the
// files of one folder by path (GET, byte ranges, persistent connections, as a CDN would) and
// counts the requests it receives. Stops and joins its threads when destroyed.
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

  std::string folder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};
