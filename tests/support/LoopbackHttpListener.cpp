/*
 * Runs one thread that accepts connections and one more for each connection, which splits the
 * incoming bytes into request heads and calls the answer function for each. mutex_ guards the
 * stopping flag, the open connections and the worker list, so that a connection is either known to
 * the destructor or turned away.
 */
#include "tests/support/LoopbackHttpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

LoopbackHttpListener::LoopbackHttpListener(const std::string& host, Answer answer)
    : answer_(std::move(answer)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Only dotted IPv4 text converts; a name such as "localhost" ends here. The port stays zero,
  // which lets the system pick one, and getsockname reads it back below.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    throw std::runtime_error("a test HTTP server needs a numeric loopback address");
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run for a constructor that throws, so the socket is closed here.
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("a test HTTP server could not listen on " + host);
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpListener::~LoopbackHttpListener() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Wakes the workers blocked in recv, which then return from their loops.
    for (int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The acceptor goes first because it adds to workers_. The joins run without the mutex, since
  // each worker needs it to finish.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
}

bool LoopbackHttpListener::sendAll(int connection, const std::string& bytes) {
  return sendAll(connection, bytes.data(), bytes.size());
}

bool LoopbackHttpListener::sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    // One call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error return instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

void LoopbackHttpListener::acceptLoop() {
  for (;;) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    // Also the way out at destruction, when the listening socket is shut down.
    if (connection < 0) return;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(connection);
      return;
    }
    // As content servers do: an answer's head and body, written apart, go at once (without
    // this the body waits for the client's delayed acknowledgement of the head).
    const int noDelay = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

void LoopbackHttpListener::serve(int connection) {
  std::string buffer;
  char chunk[4096];
  for (bool open = true; open;) {
    std::size_t end;
    while (open && (end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) {
        open = false;
      } else {
        buffer.append(chunk, static_cast<std::size_t>(got));
      }
    }
    if (!open) break;
    const std::string head = buffer.substr(0, end);
    // Drops the head and its four-byte blank line but keeps what follows, which may be the start
    // of the next request received in the same chunk.
    buffer.erase(0, end + 4);
    open = answer_(connection, head);
  }
  // The peer reads the end of what was sent before the connection goes.
  ::shutdown(connection, SHUT_WR);
  // Forgotten before it is closed, so destruction never shuts down a number reused since.
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  ::close(connection);
}
