/*
 * Serves the files of a folder over loopback HTTP with blocking sockets and threads. The
 * constructor starts listening and then an accept thread, which gives each connection a worker
 * thread. A worker answers requests one after another until the peer closes or a send fails, and
 * logs each request line before it looks for the file. The request log is shared with callers, so
 * mutex_ guards it. Destruction shuts the sockets down to wake blocked threads, then joins them.
 */
#include "bench/engine_requests/FolderHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a peer that has gone away into a false result; without it, SIGPIPE could end the process.
bool sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// An empty file gives an empty string, while nullopt means it could not be opened; serve answers
// only the latter with 404.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

FolderHttpServer::FolderHttpServer(std::string folder) : folder_(std::move(folder)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays zero, so bind picks a free port and getsockname reads back which one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the folder HTTP server could not listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FolderHttpServer::~FolderHttpServer() {
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    for (int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The accept thread is the only one that adds to workers_, so once it is joined the loop below
  // walks a vector that no longer changes.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
}

std::string FolderHttpServer::urlFor(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<std::string> FolderHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FolderHttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FolderHttpServer::acceptLoop() {
  for (;;) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0 || stopping_) {
      if (connection >= 0) ::close(connection);
      return;
    }
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

void FolderHttpServer::serve(int connection) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    std::size_t end;
    // A head may arrive in several pieces, and one recv may bring the start of the next request;
    // bytes past the blank line stay in buffer for the next turn.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) {
        ::close(connection);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    const std::string requestLine = head.substr(0, head.find("\r\n"));
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(requestLine);
    }
    std::istringstream words(requestLine);
    std::string method, target;
    words >> method >> target;
    // Only paths inside the folder: no "..".
    std::optional<std::string> body;
    if (method == "GET" && target.find("..") == std::string::npos) {
      // The target brings its own leading slash, and its query is dropped: "/a.m3u8?x=1" reads
      // "/a.m3u8" under folder_.
      body = readFile(folder_ + target.substr(0, target.find('?')));
    }
    if (!body) {
      const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      if (!sendAll(connection, missing.data(), missing.size())) break;
      continue;
    }
    if (body->empty()) body = std::string(" ");  // keeps the range arithmetic simple
    std::size_t first = 0;
    std::size_t last = body->size() - 1;
    bool ranged = false;
    if (auto at = head.find("\nRange: bytes="); at != std::string::npos) {
      unsigned long long from = 0, to = 0;
      // 14 is the length of the searched text, newline included. Both ends are inclusive: for a
      // 1000-byte file, "100-199" sends 100 bytes, while "100-" and "100-5000" keep last at 999
      // and send 900.
      const int read = std::sscanf(head.c_str() + at + 14, "%llu-%llu", &from, &to);
      if (read >= 1 && from < body->size()) {
        first = from;
        if (read == 2 && to < body->size()) last = to;
        ranged = true;
      }
    }
    std::string response = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    response +=
        "Accept-Ranges: bytes\r\nContent-Length: " + std::to_string(last - first + 1) + "\r\n";
    if (ranged) {
      response += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) +
                  "/" + std::to_string(body->size()) + "\r\n";
    }
    response += "\r\n";
    if (!sendAll(connection, response.data(), response.size()) ||
        !sendAll(connection, body->data() + first, last - first + 1)) {
      break;
    }
  }
  ::close(connection);
}
