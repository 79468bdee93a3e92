// The HTTP layer and the URL loader against a hostile content server on 127.0.0.1: answers
// without end, heads too large to keep. Each fails, in bounded time and memory, with an error
// that names the limit it broke.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/net/CurlURLLoader.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "platform/net/HttpUpstream.h"
#include "tests/support/LoopbackHttpListener.h"

namespace {

// Writes `head`, then `chunk` again and again until the reader goes (or `most` bytes).
struct Hostile {
  std::string head;
  std::string chunk;
  std::size_t most = std::size_t{1} << 31;
  // Then sends nothing more, the connection held open until the reader closes it.
  bool hold = false;
};

class HostileServer {
 public:
  explicit HostileServer(Hostile hostile)
      : hostile_(std::move(hostile)),
        listener_("127.0.0.1", [this](int connection, const std::string&) {
          if (!LoopbackHttpListener::sendAll(connection, hostile_.head)) return false;
          for (std::size_t sent = 0; !hostile_.chunk.empty() && sent < hostile_.most;
               sent += hostile_.chunk.size()) {
            if (!LoopbackHttpListener::sendAll(connection, hostile_.chunk)) return false;
            bodyBytes_ += hostile_.chunk.size();
          }
          char ignored[256];
          while (hostile_.hold && ::recv(connection, ignored, sizeof ignored, 0) > 0) {
          }
          return false;
        }) {}
  std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/x"; }
  std::size_t bodyBytes() const { return bodyBytes_; }

 private:
  Hostile hostile_;
  std::atomic<std::size_t> bodyBytes_{0};
  LoopbackHttpListener listener_;
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// A reader's GET of the load's URL, whatever comes back.
void readerGet(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
}

std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

struct LimitCase {
  const char* name;
  Hostile hostile;
  long code;
  std::string reason;
};

class HttpLayerLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(HttpLayerLimitTest, AnAnswerOverALimitFailsTheLoadNamingTheLimit) {
  const auto& c = GetParam();
  HostileServer server(c.hostile);
  auto load = HttpLayer::shared().open(server.url(), HttpRequestRules(server.url(), {}),
                                       HlsPlaylistFormat::shared());
  readerGet(load->entryURL());
  auto failure = load->failure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, c.code);
  EXPECT_EQ(failure->localizedFailureReason.value_or(""), c.reason) << failure->description();
  // Read no further than the limit (and what was on its way).
  EXPECT_LT(server.bodyBytes(), std::size_t{24} << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpLayerLimitTest,
    testing::Values(
        // A playlist without end, answered 200.
        LimitCase{"EndlessPlaylist",
                  {"HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n\r\n"
                   "#EXTM3U\n#EXT-X-TARGETDURATION:2\n",
                   repeated("#EXTINF:2,\nsegment-without-end.ts\n", 2000)},
                  -1103,
                  "The playlist is larger than the 16 MiB the player reads."},
        LimitCase{"HeaderLineOfAMegabyte",
                  {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(1 << 20, 'x') + "\r\n\r\n", ""},
                  -1011,
                  "The server's answer has a header line longer than 16 KiB."},
        LimitCase{"HeaderLineOverTheLayersLimit",
                  {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\n", ""},
                  -1011,
                  "The server's answer has a header line longer than 16 KiB."},
        LimitCase{"TwentyThousandHeaderLines",
                  {"HTTP/1.1 200 OK\r\n" + repeated("X-Many: 1\r\n", 20000) + "\r\n", ""},
                  -1011,
                  "The server's answer has more than 256 header lines."}),
    [](const auto& info) { return std::string(info.param.name); });

// A load given a body limit (a sideloaded text file's) reads no further than it.
TEST(HttpLayerBodyLimitTest, ALoadWithABodyLimitStopsThereNamingIt) {
  HostileServer endless(
      {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(64 * 1024, 't')});
  auto load = HttpLayer::shared().open(endless.url(), HttpRequestRules(endless.url(), {}),
                                       HlsPlaylistFormat::shared());
  load->setBodyLimit(1 << 20);
  readerGet(load->entryURL());
  ASSERT_TRUE(load->failure());
  EXPECT_EQ(load->failure()->code, -1103);
  EXPECT_EQ(load->failure()->localizedFailureReason.value_or(""),
            "The file is larger than the 1 MiB the player reads.");
  EXPECT_LT(endless.bodyBytes(), std::size_t{8} << 20);
}

struct Loaded {
  NSData data;
  NSErrorPtr error;
};

Loaded loadWithTheURLLoader(const std::string& url) {
  Loaded loaded;
  CurlURLLoader().load(*NSURL::URLWithString(url), [&](NSData data, NSErrorPtr error) {
    loaded = Loaded{std::move(data), std::move(error)};
  });
  return loaded;
}

// Artwork, subtitle files, thumbnails: a body over the loader's limit fails, at once when the
// server announces its length, else once the limit is passed.
TEST(CurlURLLoaderLimitTest, ABodyOverTheLimitFailsNamingIt) {
  const std::string reason = "The file is larger than the 32 MiB the player reads.";
  {
    HostileServer announced(
        {"HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", std::string(64 * 1024, 'v')});
    const auto loaded = loadWithTheURLLoader(announced.url());
    ASSERT_TRUE(loaded.error);
    EXPECT_EQ(loaded.error->code, -1103);
    EXPECT_EQ(loaded.error->localizedFailureReason.value_or(""), reason);
    EXPECT_LT(announced.bodyBytes(), std::size_t{8} << 20);
  }
  {
    HostileServer endless(
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(64 * 1024, 'v')});
    const auto loaded = loadWithTheURLLoader(endless.url());
    ASSERT_TRUE(loaded.error);
    EXPECT_EQ(loaded.error->localizedFailureReason.value_or(""), reason);
    EXPECT_TRUE(loaded.data.empty());
    EXPECT_LT(endless.bodyBytes(), std::size_t{40} << 20);
  }
  {
    HostileServer fits(
        {"HTTP/1.1 200 OK\r\nContent-Length: 1024\r\n\r\n", std::string(1024, 'v'), 1024});
    const auto loaded = loadWithTheURLLoader(fits.url());
    EXPECT_FALSE(loaded.error);
    EXPECT_EQ(loaded.data.size(), 1024U);
  }
}

int connectToLayer() {
  const std::string& address = HttpLayer::shared().address();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1))));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(connection);
    return -1;
  }
  return connection;
}

// Everything the layer sends on `connection` until it closes it.
std::string readToClose(int connection) {
  std::string answer;
  char chunk[4096];
  ssize_t received;
  while ((received = ::recv(connection, chunk, sizeof chunk, 0)) > 0) {
    answer.append(chunk, std::size_t(received));
  }
  return answer;
}

std::string statusOf(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return std::to_string(status);
}

// Another local process does not know a load's path: whatever it asks, the connection is
// answered and closed at once (not kept for another try), and it gets no thread.
TEST(HttpLayerEndpointTest, AConnectionWithoutALoadsPathIsClosedAtOnce) {
  HostileServer content({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", ""});
  auto load = HttpLayer::shared().open(content.url(), HttpRequestRules(content.url(), {}),
                                       HlsPlaylistFormat::shared());
  const std::string path = load->entryURL().substr(HttpLayer::shared().address().size());
  struct Case {
    std::string request;
    std::string status;
  } cases[] = {
      {"GET /00000000000000000000000000000000/0/x HTTP/1.1\r\nHost: a\r\n\r\n", "404"},
      {"GET / HTTP/1.1\r\n\r\n", "404"},
      {"POST " + path + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405"},
      {"GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", "431"},
      {"garbage\r\n\r\n", "405"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    const int connection = connectToLayer();
    ASSERT_GE(connection, 0);
    LoopbackHttpListener::sendAll(connection, c.request);
    const std::string answer = readToClose(connection);
    ::close(connection);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status)) << answer;
  }
  EXPECT_EQ(statusOf(load->entryURL()), "200");
}

// More idle connections than the layer lets wait: the oldest make room, none gets a thread,
// and a reader of a live load is still served.
TEST(HttpLayerEndpointTest, IdleConnectionsCannotCrowdOutAReader) {
  HostileServer content({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", ""});
  auto load = HttpLayer::shared().open(content.url(), HttpRequestRules(content.url(), {}),
                                       HlsPlaylistFormat::shared());
  std::vector<int> idle;
  for (std::size_t i = 0; i < HttpLayer::kMaxWaiting + 100; ++i) {
    const int connection = connectToLayer();
    if (connection >= 0) idle.push_back(connection);
  }
  ASSERT_GT(idle.size(), HttpLayer::kMaxWaiting);
  EXPECT_EQ(statusOf(load->entryURL()), "200");
  // At most the reader's own (its thread may not have seen the reader close yet).
  EXPECT_LE(HttpLayer::shared().servingConnections(), 1U);
  // The first ones were closed to make room.
  EXPECT_EQ(readToClose(idle.front()), "");
  for (int connection : idle) ::close(connection);
}

// At the open-file limit the layer refuses the connections it cannot take (it does not spin
// on them), and once descriptors are free again a reader is served.
TEST(HttpLayerEndpointTest, AtTheOpenFileLimitConnectionsAreRefusedAndReadersServedAfter) {
  HostileServer content({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", ""});
  auto load = HttpLayer::shared().open(content.url(), HttpRequestRules(content.url(), {}),
                                       HlsPlaylistFormat::shared());
  EXPECT_EQ(statusOf(load->entryURL()), "200");  // the layer's thread is up
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  std::vector<int> held;
  // A limit a little above what is open: the connections below take the rest, on both ends.
  int open = 0;
  for (int fd = 0; fd < 65536 && fd < int(before.rlim_cur); ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) ++open;
  }
  rlimit lowered = before;
  lowered.rlim_cur = rlim_t(open + 40);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  for (int i = 0; i < 200; ++i) {
    const int connection = connectToLayer();
    if (connection < 0) break;
    held.push_back(connection);
  }
  for (int connection : held) ::close(connection);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_GE(held.size(), 10U);
  EXPECT_EQ(statusOf(load->entryURL()), "200");
}

// The owner lets go while the layer waits on a server that sends nothing more: the upstream
// transfer ends at once (not at the stall timeout, an hour here), and so does the reader's.
TEST(HttpLayerEndpointTest, LettingGoOfALoadStopsItsTransfersAtOnce) {
  HttpUpstream::setStallTimeout(std::chrono::hours(1));
  HostileServer silent(
      {"HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n", std::string(4096, 's'), 4096, true});
  auto load = HttpLayer::shared().open(silent.url(), HttpRequestRules(silent.url(), {}),
                                       HlsPlaylistFormat::shared());
  const std::string url = load->entryURL();
  std::atomic<bool> readerDone{false};
  std::thread reader([&] {
    readerGet(url);
    readerDone = true;
  });
  while (silent.bodyBytes() == 0) std::this_thread::yield();
  EXPECT_FALSE(readerDone);
  load.reset();
  reader.join();  // hangs (for the stall timeout) unless the transfer stopped
  HttpUpstream::setStallTimeout(std::chrono::seconds(30));
  EXPECT_EQ(statusOf(url), "404");
}

}  // namespace
