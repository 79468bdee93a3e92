/*
 * Serves one file over HTTP on a loopback port, with optional redirects and an optional pause in
 * the middle of the body. The constructor loads the file, listens and starts the accept thread,
 * which gives each connection its own worker running serve(). One mutex guards the redirects, the
 * request log, the list of open connections and the two flags; the body is not changed once the
 * threads run, so workers read it without the lock. The destructor wakes whatever waits and joins
 * every thread.
 */
#include "tests/platform/engine/real/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a client that has
    // hung up show as a failed send instead of a SIGPIPE that would end the test process.
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::string filePath, std::size_t holdAfter)
    : holdAfter_(holdAfter) {
  std::ifstream file(filePath, std::ios::binary);
  body_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers in parallel tests do not collide;
  // getsockname below reads back which one it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the local HTTP server could not listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listener and its workers use the body.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Lets a worker held in mid-body pass its wait; it then sees stopping_ and skips the rest. The
    // shutdown of the connections wakes workers blocked in recv or send.
    releasedFlag_ = true;
    for (int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  released_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The acceptor goes first because it appends to workers_; after this join the list can no longer
  // grow.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
}

std::string LocalHttpServer::urlFor(const std::string& name, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + "/" + name;
}

void LocalHttpServer::redirect(const std::string& name, const std::string& location, int status,
                               int servedFirst) {
  std::lock_guard lock(mutex_);
  // The key has the leading slash that the request line carries. With servedFirst 2, the first two
  // requests for the name get the file and the third and later ones the redirect. A second call
  // for a name replaces its entry, counter included.
  redirects_["/" + name] = Redirect{location, status, servedFirst};
}

void LocalHttpServer::release() {
  {
    std::lock_guard lock(mutex_);
    releasedFlag_ = true;
  }
  released_.notify_all();
}

std::vector<std::string> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalHttpServer::acceptLoop() {
  for (;;) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::lock_guard lock(mutex_);
    // A connection accepted after the destructor went through the list would not be shut down by
    // it, so it is turned away here. The check and the push share one lock, so none falls between.
    if (stopping_) {
      ::close(connection);
      return;
    }
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

void LocalHttpServer::serve(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    head.append(buffer, static_cast<std::size_t>(received));
  }
  // Built under the lock, as it reads the map entry, but sent after the lock is released, so a
  // slow client does not block the other workers.
  std::optional<std::string> redirectHead;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
    // "GET /path HTTP/1.1"
    const std::size_t start = head.find(' ') + 1;
    // For "GET /clip.mp4 HTTP/1.1" start is 4 and the next space is at 13, which gives the 9
    // characters "/clip.mp4".
    const std::string path = head.substr(start, head.find(' ', start) - start);
    if (auto it = redirects_.find(path); it != redirects_.end()) {
      if (it->second.servedFirst > 0) {
        --it->second.servedFirst;
      } else {
        redirectHead = "HTTP/1.1 " + std::to_string(it->second.status) +
                       " Redirect\r\nLocation: " + it->second.location +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      }
    }
  }
  if (redirectHead) {
    sendAll(connection, redirectHead->data(), redirectHead->size());
    ::shutdown(connection, SHUT_WR);
    std::lock_guard lock(mutex_);
    // Taken off the list before the descriptor is closed: the system may reuse the number, and the
    // destructor would then shut down some other socket.
    connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                       connections_.end());
    ::close(connection);
    return;
  }
  const std::string status = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
  // With holdAfter 1000 and a body of 5000 bytes, the header promises 5000, 1000 go out and 4000
  // wait for release(). Zero, or a value of at least the body's size, means no pause.
  const std::size_t first = holdAfter_ > 0 ? std::min(holdAfter_, body_.size()) : body_.size();
  if (sendAll(connection, status.data(), status.size()) &&
      sendAll(connection, body_.data(), first) && first < body_.size()) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return releasedFlag_; });
    // Copied while locked, so that the remaining bytes can be sent without holding the mutex.
    const bool stop = stopping_;
    lock.unlock();
    if (!stop) sendAll(connection, body_.data() + first, body_.size() - first);
  }
  ::shutdown(connection, SHUT_WR);
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  ::close(connection);
}
