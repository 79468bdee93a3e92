/*
 * Serves one file's bytes over loopback HTTP, with optional redirects by path and an optional
 * pause within the body. The file is read once at construction; answer() then records each request
 * head and sends either a redirect or the whole body, whatever the path. A mutex guards the
 * recorded heads, the redirects and both flags, and a paused answer waits until release() or the
 * destructor wakes it.
 */
#include "tests/platform/net/LocalHttpServer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

std::string readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::string filePath, std::size_t holdAfter)
    : body_(readWhole(filePath)),
      holdAfter_(holdAfter),
      listener_("127.0.0.1", [this](int connection, const std::string& head) {
        return answer(connection, head);
      }) {}

LocalHttpServer::~LocalHttpServer() {
  // Held answers go on (to a connection the listener then ends) before the listener stops.
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Ends the wait in answer(), where stopping_ then makes it skip the rest of the body.
    releasedFlag_ = true;
  }
  released_.notify_all();
}

std::string LocalHttpServer::urlFor(const std::string& name, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(listener_.port()) + "/" + name;
}

// The first servedFirst requests for the name still get the file: with 2, the third is redirected.
void LocalHttpServer::redirect(const std::string& name, const std::string& location, int status,
                               int servedFirst) {
  std::lock_guard lock(mutex_);
  redirects_["/" + name] = Redirect{location, status, servedFirst};
}

// The flag stays set, so later answers no longer pause.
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

// One answer a connection ("Connection: close").
bool LocalHttpServer::answer(int connection, const std::string& head) {
  std::optional<std::string> redirectHead;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
    // "GET /path HTTP/1.1"
    const std::size_t start = head.find(' ') + 1;
    // For "GET /a.mp4 HTTP/1.1", start is 4 and the path is the 6 characters up to the next space;
    // a query would stay part of it.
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
    LoopbackHttpListener::sendAll(connection, *redirectHead);
    return false;
  }
  const std::string status = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
  // A holdAfter_ of 0, or one not below the body's size, means no pause.
  const std::size_t first = holdAfter_ > 0 ? std::min(holdAfter_, body_.size()) : body_.size();
  if (LoopbackHttpListener::sendAll(connection, status) &&
      LoopbackHttpListener::sendAll(connection, body_.data(), first) && first < body_.size()) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return releasedFlag_; });
    // Copied under the lock, so that sending the rest does not block other calls.
    const bool stop = stopping_;
    lock.unlock();
    if (!stop)
      LoopbackHttpListener::sendAll(connection, body_.data() + first, body_.size() - first);
  }
  return false;
}
