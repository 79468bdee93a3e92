#pragma once

#include <sys/types.h>

#include <cstdint>

// Another local process that opens connections to a port on 127.0.0.1 and holds them open,
// as a process attacking the player's network layer would. It is forked at the start of the
// benchmark's main, before any thread exists, and waits for orders over a pipe; its own
// open-file limit is raised to what it holds, while the player's stays where the benchmark
// puts it. It ends when the benchmark does.
class ConnectionHolder {
 public:
  ConnectionHolder();
  ~ConnectionHolder();
  ConnectionHolder(const ConnectionHolder&) = delete;
  ConnectionHolder& operator=(const ConnectionHolder&) = delete;

  struct Held {
    int connected = 0;     // connections established (the rest refused or never answered)
    int closedByPeer = 0;  // of those, closed by the other end by the time of the count
  };
  // Opens `count` connections to 127.0.0.1:`port` at once (non-blocking, each given up to
  // 10 s to be established) and answers how many were; they stay open until release().
  Held hold(std::uint16_t port, int count);
  // Counts again which of the held connections the other end has closed.
  int closedByPeer();
  // Closes every held connection.
  void release();

 private:
  void serve();
  int orders_ = -1;   // the benchmark writes orders here
  int answers_ = -1;  // and reads the answers here
  pid_t child_ = -1;
};
