#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackHttpListener.h"

// A tiny HTTP server on the loopback interface for integration tests: it answers every GET
// with the whole of one file (200, no ranges) and records each request's head. It can hold
// a response after its first `holdAfter` bytes until release() is called, which starves the
// client deterministically (no timing involved). A path given a redirect answers with that
// status and Location instead (after serving the file `servedFirst` times). Stops and joins
// its threads when destroyed.
class LocalHttpServer {
 public:
  LocalHttpServer(std::string filePath, std::size_t holdAfter = 0);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // http://127.0.0.1:<port>/<name>, or with another name for the same loopback server
  // (for example "localhost", which a client takes for another host).
  std::string urlFor(const std::string& name, const std::string& host = "127.0.0.1") const;
  // Requests for "/<name>" answer `status` with `location` as the Location header, once the
  // file has been served `servedFirst` times for that path. Call before any request.
  void redirect(const std::string& name, const std::string& location, int status = 302,
                int servedFirst = 0);
  // Lets held responses go on.
  void release();
  // The heads of the requests received so far (request line and header lines).
  std::vector<std::string> requests() const;

 private:
  bool answer(int connection, const std::string& head);

  std::string body_;
  std::size_t holdAfter_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releasedFlag_ = false;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  struct Redirect {
    std::string location;
    int status;
    int servedFirst;
  };
  std::map<std::string, Redirect> redirects_;  // by request path
  // Last: it stops (and no answer runs) before the rest goes.
  LoopbackHttpListener listener_;
};
