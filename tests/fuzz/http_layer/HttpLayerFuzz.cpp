// What the HTTP layer reads from content servers, from arbitrary bytes: the first byte picks
//   0: a playlist to rewrite (every URI it names must come out as a URL of the load),
//   1: a Set-Cookie field,
//   2: a whole answer of a server (status line, fields, body), read through a load of the
//      layer as a reader would read it.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/engine/real/hls/HlsPlaylistRewriter.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "platform/net/HttpSetCookie.h"

namespace {

void rewrite(const std::string& playlist) {
  const std::string out = rewriteHlsPlaylist(playlist, "http://a.test/v/index.m3u8",
                                             [](const std::string&) { return std::string("L"); });
  // Every line that is not a tag or a comment is a rewritten URI.
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string::npos) std::abort();  // every line ends with "\n"
    const std::string line = out.substr(at, end - at);
    if (!line.empty() && line[0] != '#' && line != "L") std::abort();
    at = end + 1;
  }
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// Answers every connection with `answer` (the layer tries a failed answer again) until the
// load has been read.
void serve(const std::string& answer) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a";
  std::thread server([listener, &answer] {
    // Shutting the listener down below ends the wait in accept().
    for (int connection; (connection = ::accept(listener, nullptr, nullptr)) >= 0;) {
      char head[4096];
      (void)::recv(connection, head, sizeof head, 0);
      (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(connection, SHUT_RDWR);
      ::close(connection);
    }
  });
  auto load = HttpLayer::shared().open(url, HttpRequestRules(url, {}), HlsPlaylistFormat::shared());
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, load->entryURL().c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  ::shutdown(listener, SHUT_RDWR);
  server.join();
  ::close(listener);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      rewrite(text);
      break;
    case 1:
      (void)HttpSetCookie::parse(text, "http://a.test/v/index.m3u8");
      break;
    default:
      serve(text);
      break;
  }
  return 0;
}
