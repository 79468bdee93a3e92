#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The connection side of the tests' HTTP servers: it listens on a loopback address (127.0.0.1
// or 127.0.0.2, a port the system picks), takes each connection on a thread of its own, reads
// request heads (request line and fields, up to the blank line) one after another, and hands
// each to the server's `answer`, which writes the whole answer and says whether the
// connection may carry another request. Destroying it ends every connection and joins its
// threads: a server declares it as its last member, so that no answer runs on a server
// being torn down.
class LoopbackHttpListener {
 public:
  using Answer = std::function<bool(int connection, const std::string& head)>;

  // Throws std::runtime_error when `host` is no numeric address or cannot be listened on.
  LoopbackHttpListener(const std::string& host, Answer answer);
  ~LoopbackHttpListener();
  LoopbackHttpListener(const LoopbackHttpListener&) = delete;
  LoopbackHttpListener& operator=(const LoopbackHttpListener&) = delete;

  int port() const { return port_; }

  // Writes all of `bytes`; false once the peer has gone.
  static bool sendAll(int connection, const std::string& bytes);
  static bool sendAll(int connection, const char* data, std::size_t size);

 private:
  void acceptLoop();
  void serve(int connection);

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  bool stopping_ = false;
  // Connections still open, so that destruction can end the threads waiting on them.
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};
