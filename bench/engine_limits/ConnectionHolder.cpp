#include "bench/engine_limits/ConnectionHolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Order {
  char what = 0;  // 'h' hold, 'c' count the closed, 'r' release
  std::uint16_t port = 0;
  int count = 0;
};

bool readAll(int fd, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= std::size_t(got);
  }
  return true;
}

bool writeAll(int fd, const void* from, std::size_t size) {
  const auto* bytes = static_cast<const char*>(from);
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= std::size_t(put);
  }
  return true;
}

// Whether the other end has closed `connection` (what it sent before is left unread).
bool closedByPeer(int connection) {
  pollfd entry{connection, POLLIN | POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte;
  return ::recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int countClosed(const std::vector<int>& held) {
  int closed = 0;
  for (int connection : held) closed += closedByPeer(connection) ? 1 : 0;
  return closed;
}

// Opens `count` connections at once and waits up to 10 s for them to be established; the
// ones that were not are closed.
std::vector<int> connectAll(std::uint16_t port, int count) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> pending;
  std::vector<int> held;
  for (int i = 0; i < count; ++i) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connection < 0) break;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      held.push_back(connection);
    } else if (errno == EINPROGRESS) {
      pending.push_back({connection, POLLOUT, 0});
    } else {
      ::close(connection);
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
    if (::poll(pending.data(), pending.size(), 100) < 0 && errno != EINTR) break;
    std::vector<pollfd> still;
    for (const auto& entry : pending) {
      if (entry.revents == 0) {
        still.push_back({entry.fd, POLLOUT, 0});
        continue;
      }
      int error = 0;
      socklen_t size = sizeof error;
      ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size);
      if (error == 0) {
        held.push_back(entry.fd);
      } else {
        ::close(entry.fd);
      }
    }
    pending.swap(still);
  }
  for (const auto& entry : pending) ::close(entry.fd);
  return held;
}

}  // namespace

ConnectionHolder::ConnectionHolder() {
  int orders[2];
  int answers[2];
  if (::pipe(orders) != 0 || ::pipe(answers) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  child_ = ::fork();
  if (child_ < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child_ == 0) {
    ::close(orders[1]);
    ::close(answers[0]);
    orders_ = orders[0];
    answers_ = answers[1];
    serve();
    ::_exit(0);
  }
  ::close(orders[0]);
  ::close(answers[1]);
  orders_ = orders[1];
  answers_ = answers[0];
}

ConnectionHolder::~ConnectionHolder() {
  ::close(orders_);  // the holder reads the end of its orders and ends
  ::close(answers_);
  int status = 0;
  ::waitpid(child_, &status, 0);
}

void ConnectionHolder::serve() {
  // The attacker's own limit is not the player's.
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> held;
  Order order;
  while (readAll(orders_, &order, sizeof order)) {
    Held answer;
    if (order.what == 'h') {
      auto more = connectAll(order.port, order.count);
      answer.connected = int(more.size());
      held.insert(held.end(), more.begin(), more.end());
      answer.closedByPeer = countClosed(more);
    } else if (order.what == 'c') {
      answer.connected = int(held.size());
      answer.closedByPeer = countClosed(held);
    } else {
      for (int connection : held) ::close(connection);
      held.clear();
    }
    if (!writeAll(answers_, &answer, sizeof answer)) break;
  }
  for (int connection : held) ::close(connection);
}

ConnectionHolder::Held ConnectionHolder::hold(std::uint16_t port, int count) {
  Held answer;
  const Order order{'h', port, count};
  if (!writeAll(orders_, &order, sizeof order) || !readAll(answers_, &answer, sizeof answer)) {
    return {};
  }
  return answer;
}

int ConnectionHolder::closedByPeer() {
  Held answer;
  const Order order{'c', 0, 0};
  if (!writeAll(orders_, &order, sizeof order) || !readAll(answers_, &answer, sizeof answer)) {
    return -1;
  }
  return answer.closedByPeer;
}

void ConnectionHolder::release() {
  Held answer;
  const Order order{'r', 0, 0};
  if (writeAll(orders_, &order, sizeof order)) readAll(answers_, &answer, sizeof answer);
}
