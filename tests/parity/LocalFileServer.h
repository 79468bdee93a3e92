#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on the loopback interface that serves the files of one folder for
// tests: GET of an existing file answers 200 with the whole file, or 206 with the asked
// part for a "Range: bytes=N-" or "bytes=N-M" request; anything else answers 404. Paths
// with ".." are refused. Stops and joins its threads when destroyed.
class LocalFileServer {
 public:
  explicit LocalFileServer(std::string folder);
  ~LocalFileServer();
  LocalFileServer(const LocalFileServer&) = delete;
  LocalFileServer& operator=(const LocalFileServer&) = delete;

  // http://127.0.0.1:<port>/<name>
  std::string urlFor(const std::string& name) const;

 private:
  void acceptLoop();
  void serve(int connection);

  std::string folder_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};
