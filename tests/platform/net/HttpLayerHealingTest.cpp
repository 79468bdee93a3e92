// The HTTP layer heals what the network breaks: an answer cut short is asked for again from
// the byte where it broke, a 5xx is tried again, and the reader sees one whole answer; what
// cannot be had fails the load once. A server without ranges has the readers' ranges served
// from what the layer fetched, up to its limit. A reader (libcurl here, as mpv or FFmpeg
// would) asks the layer; the content server on 127.0.0.1 records what it was asked and what
// it sent.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/TemporaryHome.h"

namespace {

struct Answer {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string body;
  std::string head;
};

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(bytes, size * count);
  return size * count;
}

Answer readerGet(const std::string& url, const std::string& range = "") {
  Answer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.head);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  answer.result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  return answer;
}

std::string fieldOf(const std::string& head, const std::string& name) {
  const auto at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const auto start = at + 4 + name.size();
  return head.substr(start, head.find("\r\n", start) - start);
}

// 200 000 bytes that differ from place to place, so that a body joined at the wrong byte
// shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

class HttpLayerHealingTest : public testing::Test {
 protected:
  void SetUp() override { server.setFile("clip.bin", body); }

  std::shared_ptr<HttpLayerLoad> open(const std::string& path) {
    const std::string url = server.urlFor(path);
    return HttpLayer::shared().open(url, HttpRequestRules(url, {}), HlsPlaylistFormat::shared());
  }

  std::vector<OriginHttpServer::Request> requestsFor(const std::string& path) const {
    std::vector<OriginHttpServer::Request> found;
    for (const auto& request : server.requests()) {
      if (request.path == "/" + path) found.push_back(request);
    }
    return found;
  }

  const std::string body = patterned(200'000);
  TemporaryHome home;
  OriginHttpServer server{home.path(), "127.0.0.1"};
};

struct CutCase {
  const char* name;
  std::string readerRange;   // what the reader asks for (empty: the whole)
  std::size_t first;         // the first byte that range asks for
  std::uint64_t cutAt;       // where the first answer breaks
  std::string resumedRange;  // what the layer asks for next
};

class HttpLayerCutTest : public HttpLayerHealingTest,
                         public testing::WithParamInterface<CutCase> {};

// An answer cut once is asked for again from the byte where it broke, naming the version
// the first answer gave (If-Range); the reader gets one whole answer, with no failure.
TEST_P(HttpLayerCutTest, ACutAnswerResumesFromTheByteWhereItBroke) {
  const auto& c = GetParam();
  server.setRule("clip.bin", OriginHttpServer::Rule::cut(c.cutAt, 1));
  auto load = open("clip.bin");
  const Answer answer = readerGet(load->entryURL(), c.readerRange);
  EXPECT_EQ(answer.result, CURLE_OK);
  EXPECT_EQ(answer.status, c.readerRange.empty() ? 200 : 206);
  EXPECT_TRUE(answer.body == body.substr(c.first)) << "the reader's body differs";
  EXPECT_EQ(load->failure(), nullptr);
  const auto requests = requestsFor("clip.bin");
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(fieldOf(requests[1].head, "Range"), c.resumedRange) << requests[1].head;
  // Nothing of the first answer came before a cut at its first byte: the second asks anew.
  EXPECT_EQ(fieldOf(requests[1].head, "If-Range"),
            c.cutAt > 0 ? OriginHttpServer::etagOf(body) : std::string())
      << requests[1].head;
  // Each byte came once from the server (counted once its sends have returned).
  ASSERT_TRUE(server.awaitAnswers());
  std::uint64_t sent = 0;
  for (const auto& part : server.bodies()) sent += part.bytes;
  EXPECT_EQ(sent, body.size() - c.first);
  EXPECT_EQ(load->bytesReceived(), body.size() - c.first);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpLayerCutTest,
                         testing::Values(CutCase{"Whole", "", 0, 117'286, "bytes=117286-"},
                                         CutCase{"FromAByte", "1000-", 1000, 50'000,
                                                 "bytes=50000-"},
                                         CutCase{"AtTheFirstByte", "", 0, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An HLS key (16 bytes, named by a playlist) cut once reaches the reader whole, as a segment
// does.
TEST_F(HttpLayerHealingTest, AKeyCutOnceReachesTheReaderWhole) {
  server.setFile("index.m3u8",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n"
                 "#EXTINF:1,\nclip.bin\n#EXT-X-ENDLIST\n");
  server.setFile("key.bin", "0123456789abcdef");
  server.setRule("key.bin", OriginHttpServer::Rule::cut(8, 1));
  auto load = open("index.m3u8");
  ASSERT_EQ(readerGet(load->entryURL()).status, 200);
  const Answer key = readerGet(load->localURLFor(server.urlFor("key.bin")));
  EXPECT_EQ(key.status, 200);
  EXPECT_EQ(key.body, "0123456789abcdef");
  EXPECT_EQ(requestsFor("key.bin").size(), 2U);
  EXPECT_EQ(load->failure(), nullptr);
}

// A range with an end resumes with the same end.
TEST_F(HttpLayerHealingTest, ABoundedRangeResumesToItsEnd) {
  server.setRule("clip.bin", OriginHttpServer::Rule::cut(20'000, 1));
  auto load = open("clip.bin");
  const Answer answer = readerGet(load->entryURL(), "10000-29999");
  EXPECT_EQ(answer.status, 206);
  EXPECT_TRUE(answer.body == body.substr(10'000, 20'000));
  const auto requests = requestsFor("clip.bin");
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(fieldOf(requests[1].head, "Range"), "bytes=20000-29999");
}

// A 503 (or any 5xx) answered once is tried again; the reader never sees it.
TEST_F(HttpLayerHealingTest, AServerErrorOnceIsTriedAgain) {
  server.setRule("clip.bin", OriginHttpServer::Rule::answer(503).forTimes(1));
  auto load = open("clip.bin");
  const Answer answer = readerGet(load->entryURL());
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body == body);
  EXPECT_EQ(load->failure(), nullptr);
  EXPECT_EQ(requestsFor("clip.bin").size(), 2U);
}

// An answer cut at the same byte every time cannot be had: the layer tries a bounded number
// of times, the reader gets what arrived (and then the connection ends short), and the load
// fails once with the connection lost. Nothing more is fetched for the load after that: its
// readers end where the data ended, instead of skipping on.
TEST_F(HttpLayerHealingTest, AnAnswerCutEveryTimeFailsTheLoadAfterBoundedAttempts) {
  server.setRule("clip.bin", OriginHttpServer::Rule::cut(100'000));
  server.setFile("next.bin", "next");
  auto load = open("clip.bin");
  int reports = 0;
  load->setFailureHandler([&](NSErrorPtr) { ++reports; });
  const Answer answer = readerGet(load->entryURL());
  EXPECT_NE(answer.result, CURLE_OK);
  EXPECT_TRUE(answer.body == body.substr(0, 100'000)) << answer.body.size();
  const auto attempts = requestsFor("clip.bin").size();
  EXPECT_GE(attempts, 3U);
  EXPECT_LE(attempts, 5U);
  ASSERT_NE(load->failure(), nullptr);
  EXPECT_EQ(load->failure()->code, -1005);
  EXPECT_EQ(reports, 1);
  // The bytes that arrived are still the readers'.
  EXPECT_TRUE(readerGet(load->entryURL(), "0-99").body == body.substr(0, 100));
  const Answer later = readerGet(load->localURLFor(server.urlFor("next.bin")));
  EXPECT_GE(later.status, 400);
  EXPECT_TRUE(requestsFor("next.bin").empty());
  EXPECT_EQ(requestsFor("clip.bin").size(), attempts);
}

// An HLS playlist cut once reaches the reader whole (and rewritten).
TEST_F(HttpLayerHealingTest, APlaylistCutOnceReachesTheReaderWhole) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int i = 0; i < 200; ++i) playlist += "#EXTINF:1,\nsegment" + std::to_string(i) + ".ts\n";
  playlist += "#EXT-X-ENDLIST\n";
  server.setFile("index.m3u8", playlist);
  server.setRule("index.m3u8", OriginHttpServer::Rule::cut(playlist.size() / 2, 1));
  auto load = open("index.m3u8");
  const Answer answer = readerGet(load->entryURL());
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("/segment199.ts\n#EXT-X-ENDLIST"), std::string::npos);
  EXPECT_EQ(load->failure(), nullptr);
}

// A file that changed between the cut and the resume cannot be joined: the resume names the
// first version (If-Range), the server sends the new one whole, and the layer does not join
// the two. (It fetches the new one no further; the load fails.)
TEST_F(HttpLayerHealingTest, AFileThatChangedIsNotJoinedToTheOldOne) {
  server.setRule("clip.bin", OriginHttpServer::Rule::cut(50'000, 1));
  server.setFileSequence("clip.bin", {body, patterned(150'000)});
  auto load = open("clip.bin");
  const Answer answer = readerGet(load->entryURL());
  EXPECT_NE(answer.result, CURLE_OK);
  EXPECT_TRUE(answer.body == body.substr(0, 50'000));
  ASSERT_NE(load->failure(), nullptr);
}

// A server that answers a range request with the whole body (200): the reader still gets
// the range it asked for, as a range.
TEST_F(HttpLayerHealingTest, AWholeAnswerToARangeServesTheRange) {
  for (auto ranges :
       {OriginHttpServer::Rule::Ranges::Ignored, OriginHttpServer::Rule::Ranges::Refused}) {
    SCOPED_TRACE(static_cast<int>(ranges));
    server.setRule("clip.bin", OriginHttpServer::Rule::withRanges(ranges));
    auto load = open("clip.bin");
    const Answer part = readerGet(load->entryURL(), "150000-150099");
    EXPECT_EQ(part.status, 206);
    EXPECT_TRUE(part.body == body.substr(150'000, 100));
    EXPECT_EQ(fieldOf(part.head, "Content-Range"), "bytes 150000-150099/200000");
  }
}

// A server without ranges: the layer holds the file it fetched (up to its limit) and serves
// every range a reader asks for from it, backwards too, as a server with ranges would, and
// fetches it once.
TEST_F(HttpLayerHealingTest, AServerWithoutRangesHasTheRangesServedFromWhatWasFetched) {
  server.setRule("clip.bin",
                 OriginHttpServer::Rule::withRanges(OriginHttpServer::Rule::Ranges::Refused));
  auto load = open("clip.bin");
  const Answer first = readerGet(load->entryURL(), "0-");
  EXPECT_TRUE(first.body == body);
  EXPECT_EQ(fieldOf(first.head, "Accept-Ranges"), "bytes");
  const Answer end = readerGet(load->entryURL(), "190000-");
  const Answer back = readerGet(load->entryURL(), "100-");
  EXPECT_EQ(end.status, 206);
  EXPECT_TRUE(end.body == body.substr(190'000));
  EXPECT_EQ(back.status, 206);
  EXPECT_TRUE(back.body == body.substr(100));
  EXPECT_EQ(requestsFor("clip.bin").size(), 1U);
  EXPECT_EQ(load->failure(), nullptr);
}

// The reader may leave before the end (mpv looks at the start of a file, then at its end):
// the layer fetches the rest all the same, and answers the next range when its bytes come.
TEST_F(HttpLayerHealingTest, AServerWithoutRangesIsFetchedOnWhenTheReaderLeaves) {
  server.setRule("clip.bin",
                 OriginHttpServer::Rule::withRanges(OriginHttpServer::Rule::Ranges::Ignored));
  auto load = open("clip.bin");
  const Answer start = readerGet(load->entryURL(), "0-99");
  EXPECT_TRUE(start.body == body.substr(0, 100));
  const Answer end = readerGet(load->entryURL(), "199000-");
  EXPECT_TRUE(end.body == body.substr(199'000));
  const Answer middle = readerGet(load->entryURL(), "100-");
  EXPECT_TRUE(middle.body == body.substr(100));
  EXPECT_EQ(requestsFor("clip.bin").size(), 1U);
}

// Over the limit the layer cannot hold the file: it serves the start and ranges ahead of
// what it passed on (by reading on), and fails the load with a clear error once a reader
// asks for a part it let go, instead of leaving the reader waiting.
TEST_F(HttpLayerHealingTest, AServerWithoutRangesOverTheLimitFailsClearlyWhenItCannotServe) {
  struct Limit {
    Limit() { HttpLayerLoad::setWholeBodyLimit(100'000); }
    ~Limit() { HttpLayerLoad::setWholeBodyLimit(HttpLayerLoad::kWholeBodyLimit); }
  } limit;
  server.setRule("clip.bin",
                 OriginHttpServer::Rule::withRanges(OriginHttpServer::Rule::Ranges::Refused));
  auto load = open("clip.bin");
  const Answer start = readerGet(load->entryURL(), "0-99");
  EXPECT_TRUE(start.body == body.substr(0, 100));
  const Answer end = readerGet(load->entryURL(), "190000-");
  EXPECT_TRUE(end.body == body.substr(190'000));
  EXPECT_EQ(load->failure(), nullptr);
  const Answer back = readerGet(load->entryURL(), "100-");
  EXPECT_GE(back.status, 400);
  ASSERT_NE(load->failure(), nullptr);
  EXPECT_EQ(load->failure()->code, -1103);
  EXPECT_NE(load->failure()->localizedFailureReason.value_or("").find("ranges"), std::string::npos)
      << load->failure()->description();
}

}  // namespace
