// The HTTP layer on the wire: a reader (libcurl here, as mpv or FFmpeg would) asks the layer
// for a load's URLs, and two content servers on 127.0.0.1 and 127.0.0.2 (two origins) record
// which request heads reached them.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/TemporaryHome.h"

namespace {

struct Answer {
  long status = 0;
  std::string body;
};

std::size_t collect(char* bytes, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(bytes, size * count);
  return size * count;
}

// A plain GET, as a reader makes it: no cookies, no redirects followed.
Answer readerGet(const std::string& url, const std::string& range = "") {
  Answer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!range.empty()) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  }
  curl_easy_cleanup(curl);
  return answer;
}

// The layer URLs a playlist names: its URI lines and URI attributes.
std::vector<std::string> urisOf(const std::string& playlist) {
  std::vector<std::string> uris;
  std::size_t at = 0;
  while (at < playlist.size()) {
    auto end = playlist.find('\n', at);
    if (end == std::string::npos) end = playlist.size();
    const std::string line = playlist.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line[0] != '#') {
      uris.push_back(line);
      continue;
    }
    if (auto uri = line.find("URI=\""); uri != std::string::npos) {
      uris.push_back(line.substr(uri + 5, line.find('"', uri + 5) - uri - 5));
    }
  }
  return uris;
}

bool hasLine(const std::string& head, const std::string& line) {
  return head.find("\r\n" + line + "\r\n") != std::string::npos || head.ends_with("\r\n" + line);
}

class HttpLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
    a.setFile("seg.bin", std::string(1000, 'a'));
    b.setFile("seg.bin", std::string(1000, 'b'));
    b.setFile("key.bin", "0123456789abcdef");
  }
  void TearDown() override { NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }

  std::shared_ptr<HttpLayerLoad> open(const std::string& url,
                                      std::map<std::string, std::string> fields = kFields) {
    return HttpLayer::shared().open(url, HttpRequestRules(url, fields),
                                    HlsPlaylistFormat::shared());
  }

  static inline const std::map<std::string, std::string> kFields{
      {"Authorization", "Bearer secret"}, {"User-Agent", "KavriTest/1"}, {"Cookie", "given=1"}};
  TemporaryHome home;
  OriginHttpServer a{home.path(), "127.0.0.1"};
  OriginHttpServer b{home.path(), "127.0.0.2"};
};

// Header fields go to the source's origin only: the URL, its playlists, segments, keys and
// initialisation sections there, and redirects that stay there; requests to the other origin
// (absolute URIs, a redirect) carry the User-Agent and nothing else of the script's.
TEST_F(HttpLayerTest, HeaderFieldsGoOnlyToTheSourcesOrigin) {
  a.setFile("live/index.m3u8",
            "#EXTM3U\n#EXT-X-TARGETDURATION:2\n"
            "#EXT-X-MAP:URI=\"../seg.bin\"\n"
            "#EXT-X-KEY:METHOD=AES-128,URI=\"" +
                b.urlFor("key.bin") +
                "\",IV=0x1\n"
                "#EXTINF:2,\n../seg.bin?part=1\n"
                "#EXTINF:2,\n" +
                b.urlFor("seg.bin") +
                "\n"
                "#EXTINF:2,\nmoved.bin\n#EXT-X-ENDLIST\n");
  a.setRule("live/moved.bin", OriginHttpServer::Rule::redirect(b.urlFor("seg.bin")));
  auto load = open(a.urlFor("live/index.m3u8"));
  const Answer playlist = readerGet(load->entryURL());
  ASSERT_EQ(playlist.status, 200);
  EXPECT_EQ(playlist.body.find("127.0.0.2"), std::string::npos) << playlist.body;
  const auto uris = urisOf(playlist.body);
  ASSERT_EQ(uris.size(), 5U) << playlist.body;
  for (const auto& uri : uris) {
    EXPECT_TRUE(uri.starts_with(HttpLayer::shared().address() + "/")) << uri;
    const Answer answer = readerGet(uri);
    EXPECT_EQ(answer.status, 200) << uri;
    EXPECT_FALSE(answer.body.empty()) << uri;
  }
  EXPECT_FALSE(load->failure());

  for (const auto& request : a.requests()) {
    EXPECT_TRUE(hasLine(request.head, "Authorization: Bearer secret")) << request.head;
    EXPECT_TRUE(hasLine(request.head, "Cookie: given=1")) << request.head;
    EXPECT_TRUE(hasLine(request.head, "User-Agent: KavriTest/1")) << request.head;
  }
  const auto toB = b.requests();
  EXPECT_EQ(toB.size(), 3U);  // the key, the absolute segment, the redirected one
  for (const auto& request : toB) {
    EXPECT_EQ(request.head.find("secret"), std::string::npos) << request.head;
    EXPECT_EQ(request.head.find("given=1"), std::string::npos) << request.head;
    EXPECT_TRUE(hasLine(request.head, "User-Agent: KavriTest/1")) << request.head;
  }
}

struct RedirectCase {
  const char* name;
  int hops;                   // redirects before the media
  std::string finalLocation;  // where the last one leads ("" for the media on A)
  long readerStatus;
  std::optional<long> errorCode;
  std::string reasonPart;
};

class HttpLayerRedirectTest : public HttpLayerTest,
                              public testing::WithParamInterface<RedirectCase> {};

// At most ten redirects per request, to http and https only; anything else fails the load
// with an error that says what happened.
TEST_P(HttpLayerRedirectTest, RedirectsAreFollowedWithinTheirLimits) {
  const auto& c = GetParam();
  for (int i = 0; i < c.hops; ++i) {
    const bool last = i == c.hops - 1;
    const std::string next = last && !c.finalLocation.empty() ? c.finalLocation
                             : last                           ? a.urlFor("seg.bin")
                                    : a.urlFor("hop" + std::to_string(i + 1));
    a.setRule("hop" + std::to_string(i), OriginHttpServer::Rule::redirect(next, 301 + i % 2));
  }
  a.setRule("loop", OriginHttpServer::Rule::redirect(a.urlFor("loop")));
  auto load = open(a.urlFor(c.hops > 0 ? "hop0" : "loop"));
  const Answer answer = readerGet(load->entryURL());
  EXPECT_EQ(answer.status, c.readerStatus);
  if (!c.errorCode) {
    EXPECT_EQ(answer.body, std::string(1000, 'a'));
    EXPECT_FALSE(load->failure());
    EXPECT_EQ(load->upstreamRequests(), c.hops + 1);
    return;
  }
  ASSERT_TRUE(load->failure());
  EXPECT_EQ(load->failure()->code, *c.errorCode);
  EXPECT_NE(load->failure()->localizedFailureReason.value_or("").find(c.reasonPart),
            std::string::npos)
      << load->failure()->description();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpLayerRedirectTest,
    testing::Values(
        RedirectCase{"Ten", 10, "", 200, std::nullopt, ""},
        RedirectCase{"Eleven", 11, "", 502, -1007, "more than 10 times"},
        RedirectCase{"Loop", 0, "", 502, -1007, "more than 10 times"},
        RedirectCase{"ToAFile", 1, "file:///etc/passwd", 502, -1002, "not http or https"},
        RedirectCase{"ToAnotherScheme", 1, "ftp://127.0.0.1/x", 502, -1002, "not http or https"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cookie the server sets on the playlist goes with the next requests (the segments), in
// the shared cookie storage, together with the Cookie field the script gave.
TEST_F(HttpLayerTest, CookiesSetByAPlaylistGoWithTheSegmentsBesideTheScriptsOwn) {
  a.setFile("hls/index.m3u8", "#EXTM3U\n#EXTINF:2,\nseg.bin\n#EXT-X-ENDLIST\n");
  a.setFile("hls/seg.bin", "segment");
  a.setRule("hls/index.m3u8", OriginHttpServer::Rule::settingCookie("token=abc; Path=/hls"));
  a.setRule("hls/seg.bin", OriginHttpServer::Rule::needingCookie("token=abc"));
  auto load = open(a.urlFor("hls/index.m3u8"));
  const Answer playlist = readerGet(load->entryURL());
  ASSERT_EQ(playlist.status, 200);
  const auto uris = urisOf(playlist.body);
  ASSERT_EQ(uris.size(), 1U);
  const Answer segment = readerGet(uris[0]);
  EXPECT_EQ(segment.status, 200);
  EXPECT_EQ(segment.body, "segment");
  const auto requests = a.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_TRUE(hasLine(requests[0].head, "Cookie: given=1")) << requests[0].head;
  EXPECT_TRUE(hasLine(requests[1].head, "Cookie: token=abc; given=1")) << requests[1].head;
  const auto stored = NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies();
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0].domain, "127.0.0.1");
  EXPECT_EQ(stored[0].path, "/hls");
}

struct FailureCase {
  const char* name;
  std::optional<int> status;  // the segment's answer; absent: the server is gone
  long readerStatus;
  long errorCode;
  std::string reasonPart;
};

class HttpLayerFailureTest : public HttpLayerTest,
                             public testing::WithParamInterface<FailureCase> {};

// A request that fails for good is the load's failure (once, with the status in the
// reason), reported to its owner; the reader gets the status.
TEST_P(HttpLayerFailureTest, AFailedRequestIsTheLoadsFailure) {
  const auto& c = GetParam();
  std::string url = a.urlFor("seg.bin");
  if (c.status) {
    a.setRule("seg.bin", OriginHttpServer::Rule::answer(*c.status));
  } else {
    auto gone = std::make_unique<OriginHttpServer>(home.path(), "127.0.0.2");
    url = gone->urlFor("seg.bin");
  }
  auto load = open(url);
  NSErrorPtr reported;
  int reports = 0;
  load->setFailureHandler([&](NSErrorPtr error) {
    reported = error;
    ++reports;
  });
  EXPECT_EQ(readerGet(load->entryURL()).status, c.readerStatus);
  EXPECT_EQ(readerGet(load->entryURL()).status, c.readerStatus);
  EXPECT_EQ(reports, 1);
  ASSERT_TRUE(reported);
  EXPECT_EQ(reported, load->failure());
  EXPECT_EQ(reported->domain, "NSURLErrorDomain");
  EXPECT_EQ(reported->code, c.errorCode);
  EXPECT_NE(reported->localizedFailureReason.value_or("").find(c.reasonPart), std::string::npos)
      << reported->description();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpLayerFailureTest,
    testing::Values(FailureCase{"NotFound", 404, 404, -1100, "answered 404"},
                    FailureCase{"Forbidden", 403, 403, -1102, "answered 403"},
                    FailureCase{"ServerError", 500, 500, -1011, "answered 500"},
                    FailureCase{"Refused", std::nullopt, 502, -1004, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

// The layer is no open proxy: only the URLs of live loads answer.
TEST_F(HttpLayerTest, OnlyTheURLsOfLiveLoadsAnswer) {
  auto load = open(a.urlFor("seg.bin"));
  const std::string entry = load->entryURL();
  EXPECT_EQ(readerGet(entry).status, 200);
  const std::string base = HttpLayer::shared().address();
  const std::string path = entry.substr(base.size() + 1, 32);
  EXPECT_EQ(readerGet(base + "/" + path + "/7/seg.bin").status, 404);  // no such URL
  EXPECT_EQ(readerGet(base + "/00000000000000000000000000000000/0/seg.bin").status, 404);
  EXPECT_EQ(readerGet(base + "/" + a.urlFor("seg.bin")).status, 404);
  load.reset();
  EXPECT_EQ(readerGet(entry).status, 404);  // a finished load
  EXPECT_EQ(a.requests().size(), 1U);
}

// Every upstream request names the application in its User-Agent field, unless the script
// gave one: then the script's alone.
TEST_F(HttpLayerTest, RequestsCarryTheApplicationsUserAgentUnlessTheScriptGivesOne) {
  const struct {
    std::map<std::string, std::string> fields;
    std::string agent;
  } cases[] = {
      {{}, "KavriPlayer/1.0"},
      {{{"X-Token", "t"}}, "KavriPlayer/1.0"},
      {kFields, "KavriTest/1"},
  };
  for (const auto& c : cases) {
    a.clearRequests();
    auto load = open(a.urlFor("seg.bin"), c.fields);
    ASSERT_EQ(readerGet(load->entryURL()).status, 200);
    const auto requests = a.requests();
    ASSERT_EQ(requests.size(), 1U);
    const std::string& head = requests.front().head;
    EXPECT_TRUE(hasLine(head, "User-Agent: " + c.agent)) << head;
    EXPECT_EQ(head.find("User-Agent:"), head.rfind("User-Agent:")) << head;
  }
}

// Byte ranges pass through, and the bytes are counted for the observed bitrate.
TEST_F(HttpLayerTest, RangesPassThroughAndBytesAreCounted) {
  auto load = open(a.urlFor("seg.bin"));
  const Answer part = readerGet(load->entryURL(), "100-199");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, std::string(100, 'a'));
  EXPECT_TRUE(hasLine(a.requests().at(0).head, "Range: bytes=100-199")) << a.requests()[0].head;
  EXPECT_EQ(readerGet(load->entryURL()).body.size(), 1000U);
  EXPECT_EQ(load->bytesReceived(), 1100U);
  EXPECT_GT(load->observedBitrate(), 0);
}

// An answer's transfer is timed from its request: a server that waits 200 ms before the head
// of a 1000-byte body is no faster than those bytes over that wait, however soon the body
// follows the head and whenever the layer's thread reads it.
TEST_F(HttpLayerTest, AnAnswersTransferIsTimedFromItsRequest) {
  OriginHttpServer waiting(home.path(), "127.0.0.1", {std::chrono::milliseconds(200), 0});
  waiting.setFile("seg.bin", std::string(1000, 'a'));
  auto load = open(waiting.urlFor("seg.bin"));
  ASSERT_EQ(readerGet(load->entryURL()).body.size(), 1000U);
  EXPECT_GT(load->observedBitrate(), 0);
  EXPECT_LE(load->observedBitrate(), 1000.0 * 8 / 0.2);
}

// A second reader of the same load (the describing step after the core) gets what the first
// fetched without a new request.
TEST_F(HttpLayerTest, ASecondReaderOfALoadGetsTheBytesItAlreadyFetched) {
  auto load = open(a.urlFor("seg.bin"));
  EXPECT_EQ(readerGet(load->entryURL()).body, std::string(1000, 'a'));
  const Answer again = readerGet(load->entryURL());
  const Answer part = readerGet(load->entryURL(), "10-19");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, std::string(1000, 'a'));
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, std::string(10, 'a'));
  EXPECT_EQ(a.requests().size(), 1U);
  EXPECT_EQ(load->upstreamRequests(), 1);
}

}  // namespace

// A playlist that cannot change (a master playlist, a media playlist with its end tag) is
// fetched once per load, whoever reads it again (mpv reads the source's twice, the describing
// step once more); a live playlist is fetched anew each time, as it grows. The source's text,
// as the server wrote it, is the load's to give once it has read it.
TEST_F(HttpLayerTest, APlaylistThatCannotChangeIsFetchedOncePerLoad) {
  const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nseg.bin\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t upstream;  // requests for three reads
  } cases[] = {
      {"master", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nvariant.m3u8\n", 1},
      {"complete media playlist", media + "#EXT-X-ENDLIST\n", 1},
      {"live media playlist", media, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    a.clearRequests();
    a.setFile("list.m3u8", c.text);
    auto load = open(a.urlFor("list.m3u8"));
    EXPECT_FALSE(load->keptSourcePlaylist());
    const Answer first = readerGet(load->entryURL());
    ASSERT_EQ(first.status, 200);
    for (int read = 0; read < 2; ++read) {
      const Answer again = readerGet(load->entryURL());
      EXPECT_EQ(again.status, 200);
      EXPECT_EQ(again.body, first.body);
    }
    EXPECT_EQ(a.requests().size(), c.upstream);
    const auto kept = load->keptSourcePlaylist();
    EXPECT_EQ(kept.has_value(), c.upstream == 1);
    if (kept) {
      EXPECT_EQ(*kept, c.text);
    }
  }
}

// The owner of a load forgets its handlers before it goes: the layer's threads, which may go
// on serving the load, call none of them after that (the failure is still the load's).
TEST_F(HttpLayerTest, NoHandlerIsCalledOnceTheOwnerHasForgottenThem) {
  a.setFile("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nmissing.ts\n");
  auto load = open(a.urlFor("list.m3u8"));
  std::atomic<int> calls = 0;
  load->setFailureHandler([&](NSErrorPtr) { ++calls; });
  load->setPlaylistHandler([&](const std::string&, const std::string&) { ++calls; });
  const Answer playlist = readerGet(load->entryURL());
  ASSERT_EQ(playlist.status, 200);
  EXPECT_EQ(calls, 1);
  load->forgetHandlers();
  EXPECT_EQ(readerGet(load->entryURL()).status, 200);
  EXPECT_EQ(readerGet(urisOf(playlist.body).at(0)).status, 404);
  EXPECT_TRUE(load->failure());
  EXPECT_EQ(calls, 1);
}
