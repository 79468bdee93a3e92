#include "platform/net/HttpLayer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "platform/net/HttpLayerLoad.h"

namespace {

constexpr std::size_t kMaxRequestHead = 16 * 1024;
// A reader's idle kept-alive connection is closed after this long.
constexpr int kIdleSeconds = 300;

// 128 random bits as 32 hex digits: a load's path cannot be guessed.
std::string randomPath() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string path;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    path += digits;
  }
  return path;
}

bool sendAll(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct ReaderRequest {
  std::string method;
  std::string target;
  std::string range;
  bool close = false;
};

ReaderRequest parseHead(const std::string& head) {
  ReaderRequest request;
  const auto lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const auto space = line.find(' ');
  const auto secondSpace = line.find(' ', space == std::string::npos ? space : space + 1);
  if (space == std::string::npos || secondSpace == std::string::npos) return request;
  request.method = line.substr(0, space);
  request.target = line.substr(space + 1, secondSpace - space - 1);
  request.close = line.substr(secondSpace + 1) == "HTTP/1.0";
  std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (at < head.size()) {
    auto end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string field = head.substr(at, end - at);
    at = end + 2;
    const auto colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = lowercase(field.substr(0, colon));
    std::string value = field.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (name == "range") request.range = value;
    if (name == "connection" && lowercase(value) == "close") request.close = true;
    // A request with a body is not one of a reader's; its connection is not kept.
    if (name == "content-length" && value != "0") request.close = true;
    if (name == "transfer-encoding") request.close = true;
  }
  return request;
}

// "/<path>/<index>/<name>": the load's path and the index.
bool parseTarget(const std::string& target, std::string& path, std::size_t& index) {
  if (!target.starts_with('/')) return false;
  const auto first = target.find('/', 1);
  if (first == std::string::npos) return false;
  const auto second = target.find('/', first + 1);
  if (second == std::string::npos || second == first + 1 || second - first - 1 > 9) return false;
  path = target.substr(1, first - 1);
  const std::string number = target.substr(first + 1, second - first - 1);
  if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  index = std::stoul(number);
  return true;
}

}  // namespace

HttpLayer& HttpLayer::shared() {
  // Lives as long as the process: connection threads may still be answering at exit.
  static HttpLayer* layer = new HttpLayer;
  return *layer;
}

HttpLayer::HttpLayer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Without a listener every load's URL is refused, and the loads fail as unreachable.
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    address_ = "http://127.0.0.1:1";
    return;
  }
  address_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  std::thread([this] { acceptLoop(); }).detach();
}

std::shared_ptr<HttpLayerLoad> HttpLayer::open(
    const std::string& url, HttpRequestRules rules,
    std::shared_ptr<const HttpPlaylistFormat> playlists) {
  std::lock_guard lock(mutex_);
  std::erase_if(loads_, [](const auto& entry) { return entry.second.expired(); });
  std::string path = randomPath();
  while (loads_.contains(path)) path = randomPath();
  auto load =
      std::make_shared<HttpLayerLoad>(path, address_, url, std::move(rules), std::move(playlists));
  loads_[path] = load;
  return load;
}

std::shared_ptr<HttpLayerLoad> HttpLayer::find(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = loads_.find(path);
  return it == loads_.end() ? nullptr : it->second.lock();
}

void HttpLayer::acceptLoop() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::thread([this, connection] { serveConnection(connection); }).detach();
  }
}

void HttpLayer::serveConnection(int connection) {
  timeval idle{kIdleSeconds, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  // An answer's head and its body go in separate writes: without this the body would wait
  // for the reader to acknowledge the head (up to 40 ms on loopback).
  const int noDelay = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  std::string buffer;
  char chunk[4096];
  auto send = [connection](std::string_view bytes) { return sendAll(connection, bytes); };
  for (;;) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxRequestHead) {
        sendAll(connection,
                "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n\r\n");
        ::close(connection);
        return;
      }
      const ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
      if (received <= 0) {
        ::close(connection);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(received));
    }
    const ReaderRequest request = parseHead(buffer.substr(0, end));
    buffer.erase(0, end + 4);
    std::string path;
    std::size_t index = 0;
    std::shared_ptr<HttpLayerLoad> load;
    bool keep = !request.close;
    if (request.method != "GET") {
      keep =
          sendAll(connection,
                  "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Length: 0\r\n\r\n") &&
          keep;
    } else if (!parseTarget(request.target, path, index) || !(load = find(path))) {
      keep = sendAll(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") && keep;
    } else {
      keep = load->serve(index, request.range, send) && keep;
      load.reset();
    }
    if (!keep) break;
  }
  ::close(connection);
}
