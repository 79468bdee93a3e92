#include "platform/net/HttpLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "platform/net/HttpLayerLoad.h"
#include "platform/net/HttpReaderRequest.h"

namespace {

constexpr std::size_t kMaxRequestHead = 16 * 1024;
// A reader's idle kept-alive connection is closed after this long.
constexpr int kIdleSeconds = 300;
using Clock = std::chrono::steady_clock;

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

}  // namespace

namespace {

std::atomic<HttpLayer*> gStarted{nullptr};

bool isPathCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '-' ||
         c == '_';
}

}  // namespace

HttpLayer& HttpLayer::shared() {
  // Lives as long as the process: connection threads may still be answering at exit.
  static HttpLayer* layer = [] {
    auto* made = new HttpLayer;
    gStarted = made;
    return made;
  }();
  return *layer;
}

std::string HttpLayer::withoutLayerURLs(const std::string& text) {
  HttpLayer* layer = gStarted.load();
  if (!layer) return text;  // no layer, none of its URLs
  const std::string& prefix = layer->address_;
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = text.find(prefix, at);
    if (found == std::string::npos) break;
    std::size_t end = found + prefix.size();
    while (end < text.size() && isPathCharacter(text[end])) ++end;
    out.append(text, at, found - at);
    const auto upstream = layer->upstreamURLFor(text.substr(found, end - found));
    out += upstream ? *upstream : std::string("(a URL of the player's network layer)");
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

HttpLayer::HttpLayer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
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
  // The owner's handle: when the owner lets go, the load stops at once, even while a
  // connection thread still holds it to finish an answer.
  return std::shared_ptr<HttpLayerLoad>(load.get(), [load](HttpLayerLoad*) { load->cancel(); });
}

std::shared_ptr<HttpLayerLoad> HttpLayer::find(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = loads_.find(path);
  auto load = it == loads_.end() ? nullptr : it->second.lock();
  return load && !load->cancelled() ? load : nullptr;
}

std::optional<std::string> HttpLayer::upstreamURLFor(const std::string& url) {
  if (!url.starts_with(address_)) return std::nullopt;
  std::string path;
  std::size_t index = 0;
  if (!HttpReaderRequest::parseTarget(url.substr(address_.size()), path, index)) {
    return std::nullopt;
  }
  std::shared_ptr<HttpLayerLoad> load;
  {
    std::lock_guard lock(mutex_);
    auto it = loads_.find(path);
    if (it != loads_.end()) load = it->second.lock();
  }
  if (!load) return std::nullopt;
  auto upstream = load->upstreamURL(index);
  if (!upstream || upstream->empty()) return std::nullopt;
  return upstream->substr(0, upstream->find_first_of("?#"));
}

std::size_t HttpLayer::servingConnections() const {
  return serving_.load();
}

// One thread waits for connections and for the heads of their first requests, all at once:
//
//   accept ──> waiting (at most kMaxWaiting; the oldest makes room; kHeadSeconds to send a
//              whole head)
//          ──> a GET of a live load's path: a connection thread (at most kMaxServing,
//              else 503 and closed) answers it and the connection's later requests
//          ──> anything else: answered (404, 405, 431) and closed at once
//
// At the open-file limit the spare descriptor makes room for one accept, so the connection
// waiting in the queue is taken and closed instead of waking the loop again and again.
void HttpLayer::acceptLoop() {
  struct Waiting {
    int connection;
    std::string buffer;
    Clock::time_point deadline;
  };
  std::deque<Waiting> waiting;
  std::vector<pollfd> polled;
  char chunk[4096];
  for (;;) {
    polled.clear();
    polled.push_back(pollfd{listener_, POLLIN, 0});
    for (const auto& w : waiting) polled.push_back(pollfd{w.connection, POLLIN, 0});
    int timeout = -1;
    if (!waiting.empty()) {
      const auto until = waiting.front().deadline - Clock::now();
      timeout = int(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(until).count() + 1));
    }
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Heads that arrived, connections gone, heads too slow: each waiting connection once.
    const auto now = Clock::now();
    std::deque<Waiting> still;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      const short events = polled[i + 1].revents;
      bool done = false;
      if (events & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t received = ::recv(w.connection, chunk, sizeof chunk, MSG_DONTWAIT);
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR)) {
          ::close(w.connection);
          done = true;
        } else if (received > 0) {
          w.buffer.append(chunk, std::size_t(received));
          done = admit(w.connection, w.buffer);
        }
      }
      if (!done && now >= w.deadline) {
        ::close(w.connection);
        done = true;
      }
      if (!done) still.push_back(std::move(w));
    }
    waiting.swap(still);
    if (!(polled[0].revents & POLLIN)) continue;
    for (int accepted = 0; accepted < 64; ++accepted) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection >= 0) {
        if (waiting.size() >= kMaxWaiting) {
          ::close(waiting.front().connection);
          waiting.pop_front();
        }
        waiting.push_back(
            Waiting{connection, {}, Clock::now() + std::chrono::seconds(kHeadSeconds)});
        continue;
      }
      if (errno == EMFILE || errno == ENFILE) {
        // No descriptor for it: take it with the spare one and close it (refused).
        if (spare_ >= 0) {
          ::close(spare_);
          const int refused = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
          if (refused >= 0) ::close(refused);
          spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        if (spare_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else if (errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      break;
    }
  }
}

bool HttpLayer::admit(int connection, const std::string& buffer) {
  const auto end = buffer.find("\r\n\r\n");
  if (end == std::string::npos || end > kMaxRequestHead) {
    if (end == std::string::npos && buffer.size() <= kMaxRequestHead) return false;
    refuse(connection, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n\r\n");
    return true;
  }
  const HttpReaderRequest request = HttpReaderRequest::parse(buffer.substr(0, end));
  std::string path;
  std::size_t index = 0;
  if (request.method != "GET") {
    refuse(connection,
           "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Length: 0\r\n\r\n");
    return true;
  }
  if (!HttpReaderRequest::parseTarget(request.target, path, index) || !find(path)) {
    refuse(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    return true;
  }
  if (serving_.load() >= kMaxServing) {
    refuse(connection, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    return true;
  }
  ++serving_;
  // Blocking from here on: the connection thread waits on it.
  ::fcntl(connection, F_SETFL, ::fcntl(connection, F_GETFL) & ~O_NONBLOCK);
  std::thread([this, connection, buffer] {
    serveConnection(connection, buffer);
    --serving_;
  }).detach();
  return true;
}

void HttpLayer::refuse(int connection, std::string_view answer) {
  // A short answer fits the socket's buffer: sent without waiting, then closed.
  ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(connection);
}

void HttpLayer::serveConnection(int connection, std::string buffer) {
  timeval idle{kIdleSeconds, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  // An answer's head and its body go in separate writes: without this the body would wait
  // for the reader to acknowledge the head (up to 40 ms on loopback).
  const int noDelay = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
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
    const HttpReaderRequest request = HttpReaderRequest::parse(buffer.substr(0, end));
    buffer.erase(0, end + 4);
    std::string path;
    std::size_t index = 0;
    std::shared_ptr<HttpLayerLoad> load;
    bool keep = !request.close;
    if (request.method != "GET") {
      sendAll(connection,
              "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Length: 0\r\n\r\n");
      keep = false;
    } else if (!HttpReaderRequest::parseTarget(request.target, path, index) ||
               !(load = find(path))) {
      // A finished load's reader may still ask; anything else has no business here.
      sendAll(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      keep = false;
    } else {
      keep = load->serve(index, request.range, send) && keep;
      load.reset();
    }
    if (!keep) break;
  }
  ::close(connection);
}
