// What any local process may send the HTTP layer's loopback endpoint, from arbitrary bytes:
// the request head parser on its own, then (first byte odd) the bytes on a connection to the
// running layer, which must answer and close it, or close it, within its head timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/HttpLayer.h"
#include "platform/net/HttpReaderRequest.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void sendToTheLayer(const std::string& bytes) {
  const std::string& address = HttpLayer::shared().address();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1))));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    (void)::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A whole head gets its answer and the connection closed; part of one waits for more,
    // which this closing ends.
    if (bytes.find("\r\n\r\n") != std::string::npos) {
      char chunk[4096];
      pollfd polled{connection, POLLIN, 0};
      while (::poll(&polled, 1, (HttpLayer::kHeadSeconds + 5) * 1000) == 1 &&
             ::recv(connection, chunk, sizeof chunk, 0) > 0) {
      }
      check(::poll(&polled, 1, 0) == 1);  // closed by the layer, not left waiting
    }
  }
  ::close(connection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string head(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto request = HttpReaderRequest::parse(head);
  check(request.method.find(' ') == std::string::npos);
  check(request.target.find(' ') == std::string::npos);
  std::string path;
  std::size_t index = 0;
  if (HttpReaderRequest::parseTarget(request.target, path, index)) {
    check(!path.empty() || request.target.starts_with("//"));
    check(index < 1000000000U);
  }
  if (data[0] & 1) sendToTheLayer(head.substr(0, 32 * 1024));
  return 0;
}
