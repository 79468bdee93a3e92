#include "tests/support/FolderHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::optional<std::string> readFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string contentType(const std::string& path) {
  if (path.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  if (path.ends_with(".ts")) return "video/mp2t";
  if (path.ends_with(".vtt")) return "text/vtt";
  return "video/mp4";
}

// The header field `name` (lower case) of a request head, names compared without case; ""
// when absent.
std::string headerField(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 3;
  const auto end = head.find("\r\n", start);
  std::string value =
      head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

}  // namespace

FolderHttpServer::FolderHttpServer(std::string folder) : folder_(std::move(folder)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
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

void FolderHttpServer::serve(int connection) {
  std::string buffer;
  char chunk[4096];
  for (bool open = true; open;) {
    std::size_t end;
    while (open && (end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0)
        open = false;
      else
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
    if (!open) break;
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    open = answer(connection, head);
  }
  // Forgotten before it is closed, so destruction never shuts down a number reused since.
  std::lock_guard lock(mutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  ::close(connection);
}

bool FolderHttpServer::answer(int connection, const std::string& head) {
  const std::string requestLine = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(requestLine);
  }
  std::istringstream words(requestLine);
  std::string method, target;
  words >> method >> target;
  target = target.substr(0, target.find('?'));
  // Only files inside the folder.
  std::optional<std::string> body;
  if (method == "GET" && target.size() > 1 && target[0] == '/' &&
      target.find("..") == std::string::npos) {
    body = readFile(folder_ + target);
  }
  if (!body) {
    const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    return sendAll(connection, missing.data(), missing.size());
  }
  std::size_t first = 0;
  std::size_t size = body->size();
  bool partial = false;
  const std::string range = headerField(head, "range");
  if (range.starts_with("bytes=") && !body->empty()) {
    char* end = nullptr;
    const unsigned long long from = std::strtoull(range.c_str() + 6, &end, 10);
    if (end != nullptr && *end == '-' && from < body->size()) {
      partial = true;
      first = static_cast<std::size_t>(from);
      std::size_t last = body->size() - 1;
      if (std::isdigit(static_cast<unsigned char>(end[1]))) {
        last = std::min<std::size_t>(std::strtoull(end + 1, nullptr, 10), last);
      }
      size = last >= first ? last - first + 1 : 0;
    }
  }
  std::string response = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  response += "Content-Type: " + contentType(target) + "\r\nAccept-Ranges: bytes\r\n";
  if (partial) {
    response += "Content-Range: bytes " + std::to_string(first) + "-" +
                std::to_string(first + size - 1) + "/" + std::to_string(body->size()) + "\r\n";
  }
  response += "Content-Length: " + std::to_string(size) + "\r\n\r\n";
  return sendAll(connection, response.data(), response.size()) &&
         sendAll(connection, body->data() + first, size);
}
