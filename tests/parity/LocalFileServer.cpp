/*
 * Serves the files of one folder over HTTP, with one thread accepting connections and another for
 * each connection. The constructor binds the socket and starts acceptLoop, which records each
 * connection and hands it to serve; serve reads one request, answers it and closes. The mutex
 * guards the stop flag, the list of open connections and the adding of workers. The destructor
 * shuts the sockets down so that blocked threads return, then joins them.
 */
#include "tests/parity/LocalFileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// send may take only part of the data, so the loop advances until nothing is left. MSG_NOSIGNAL
// turns a client that has gone into a failed call instead of a SIGPIPE that would end the test
// process.
bool sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Any other extension is announced as MP4.
std::string contentType(const std::string& path) {
  auto endsWith = [&](const std::string& suffix) {
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (endsWith(".m3u8")) return "application/vnd.apple.mpegurl";
  if (endsWith(".ts")) return "video/mp2t";
  if (endsWith(".vtt")) return "text/vtt";
  return "video/mp4";
}

// The header field `name` of a request head (names compared without case), or "".
std::string headerField(const std::string& head, const std::string& name) {
  // Only the search uses the lowered copy; it has the same length, so its offsets fit the
  // original, whose value keeps its case. The name passed in must be lower case.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  const auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // Skips the line break, the name and the colon: for "range" that is 2 + 5 + 1 = 8 characters.
  const auto start = at + name.size() + 3;
  const auto end = head.find("\r\n", start);
  std::string value =
      head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

}  // namespace

LocalFileServer::LocalFileServer(std::string folder) : folder_(std::move(folder)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the local file server could not listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalFileServer::~LocalFileServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a connection accepted meanwhile is either already listed and shut
    // down here, or is closed by acceptLoop when it sees the flag.
    stopping_ = true;
    for (int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The acceptor goes first because it adds workers; once it has ended the list is stable. The
  // lock is released by now, since each worker needs it to finish.
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
}

std::string LocalFileServer::urlFor(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void LocalFileServer::acceptLoop() {
  for (;;) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(connection);
      return;
    }
    connections_.push_back(connection);
    workers_.emplace_back([this, connection] { serve(connection); });
  }
}

void LocalFileServer::serve(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    head.append(buffer, static_cast<std::size_t>(received));
  }
  // "GET /path HTTP/1.1"
  std::string target;
  // For "GET /a.mp4 HTTP/1.1" the second space is at 10, so 10 - 4 = 6 characters give "/a.mp4".
  // Other methods leave the target empty and end in a 404.
  if (head.rfind("GET ", 0) == 0) target = head.substr(4, head.find(' ', 4) - 4);
  target = target.substr(0, target.find('?'));
  std::string body;
  bool found = false;
  if (target.size() > 1 && target[0] == '/' && target.find("..") == std::string::npos) {
    std::ifstream file(folder_ + target, std::ios::binary);
    if (file) {
      body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      found = true;
    }
  }
  std::string response;
  std::size_t first = 0;
  // Both ends are inclusive, as in the Content-Range header.
  std::size_t last = body.empty() ? 0 : body.size() - 1;
  if (!found) {
    response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    body.clear();
  } else {
    const std::string range = headerField(head, "range");
    bool partial = false;
    if (range.rfind("bytes=", 0) == 0 && !body.empty()) {
      char* end = nullptr;
      const unsigned long long from = std::strtoull(range.c_str() + 6, &end, 10);
      // The number must be followed by a dash and start inside the file; otherwise the whole file
      // is sent with 200.
      if (end && *end == '-' && from < body.size()) {
        partial = true;
        first = static_cast<std::size_t>(from);
        // For a 10-byte file, "bytes=2-5" sends 4 bytes, "bytes=2-" keeps the last index at 9 and
        // sends 8, and "bytes=2-99" is cut to the same 8.
        if (end[1] >= '0' && end[1] <= '9') {
          last = std::min<std::size_t>(std::strtoull(end + 1, nullptr, 10), body.size() - 1);
        }
      }
    }
    const std::size_t size = body.empty() ? 0 : last - first + 1;
    response = std::string(partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
               "Content-Type: " + contentType(target) + "\r\nAccept-Ranges: bytes\r\n" +
               (partial ? "Content-Range: bytes " + std::to_string(first) + "-" +
                              std::to_string(last) + "/" + std::to_string(body.size()) + "\r\n"
                        : "") +
               "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    body = body.substr(first, size);
  }
  if (sendAll(connection, response.data(), response.size())) {
    sendAll(connection, body.data(), body.size());
  }
  ::shutdown(connection, SHUT_WR);
  // Unlisting and closing happen under one lock, so the destructor cannot shut down a descriptor
  // number that has been closed and perhaps reused.
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  ::close(connection);
}
