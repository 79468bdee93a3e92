/*
 * Drives CurlURLLoader directly, and once through the shared NSURLSession, against files, refused
 * loopback ports and local HTTP servers. The load() helper starts a request on a background queue
 * and pumps a run loop on the test's thread until the completion has hopped back, so the tests
 * read like synchronous calls. The server tests then check the recorded requests as well as the
 * result, since retries, redirects and cookies show only there. The cookie storage and the
 * session's loader are shared by the whole process, so the tests that change them put them back
 * before any assertion that could return early.
 */
#include "platform/net/CurlURLLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/core/Dispatch.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/OriginHttpServer.h"
#include "tests/support/TemporaryHome.h"

namespace {

struct Loaded {
  NSData data;
  NSErrorPtr error;
};

// Loads `url` with the loader, called on a background thread as the session calls it.
Loaded load(const NSURL& url) {
  ApplicationRunLoop loop;
  std::optional<Loaded> answer;
  int answers = 0;
  auto loader = std::make_shared<CurlURLLoader>();
  // The block holds its own reference to the loader, while the locals are captured by reference
  // and rely on this function waiting for the answer.
  DispatchQueue::global().async([&, loader] {
    loader->load(url, [&](NSData data, NSErrorPtr error) {
      // Hopping to the main queue means answer and answers are touched only by the thread that
      // polls them, so they need no lock. The block is mutable so that the captured data can be
      // moved on.
      DispatchQueue::main().async([&, data = std::move(data), error]() mutable {
        ++answers;
        answer = Loaded{std::move(data), std::move(error)};
      });
    });
  });
  EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  // One more pass without waiting lets a second completion that is already queued run, so that the
  // count below catches a loader that answers twice.
  loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
  EXPECT_EQ(answers, 1);
  // If no answer came, this yields no data and a null error, which the failure tests reject with
  // ASSERT_TRUE(error).
  return answer.value_or(Loaded{});
}

NSData bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened gives empty
  // bytes, not an error.
  return NSData(std::istreambuf_iterator<char>(in), {});
}

TEST(CurlURLLoaderTest, FileURLsAnswerTheFilesBytes) {
  // The titled clip's name has a space: the URL carries it percent-encoded.
  for (const auto& path :
       {RealTestMedia::get().sideloadedVtt, RealTestMediaExtras::get().titledClip}) {
    SCOPED_TRACE(path);
    auto [data, error] = load(NSURL::fileURLWithPath(path));
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(data, bytesOf(path));
  }
}

TEST(CurlURLLoaderTest, FailuresBecomeURLErrors) {
  // Port 1 on loopback is expected to have no listener, so the refusal needs no outside network.
  // The ftp case uses the same address: expecting the unsupported code instead of a refused
  // connection shows that the scheme decides the error.
  struct Case {
    std::string label;
    NSURL url;
    std::int64_t code;
  } cases[] = {
      {"missing file", NSURL::fileURLWithPath(RealTestMedia::get().missing),
       NSURLErrorFileDoesNotExist},
      {"refused connection", *NSURL::URLWithString("http://127.0.0.1:1/poster.jpg"),
       NSURLErrorCannotConnectToHost},
      {"refused secure connection", *NSURL::URLWithString("https://127.0.0.1:1/poster.jpg"),
       NSURLErrorCannotConnectToHost},
      {"other scheme", *NSURL::URLWithString("ftp://127.0.0.1:1/poster.jpg"),
       NSURLErrorUnsupportedURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto [data, error] = load(c.url);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, NSURLErrorDomain);
    EXPECT_EQ(error->code, c.code) << error->description();
    EXPECT_TRUE(error->localizedFailureReason.has_value());
    EXPECT_TRUE(data.empty());
  }
}

// An answer cut once, or a 503 once, is asked for again (from the byte where it broke): the
// whole body comes; a file cut at the same byte every time fails with the connection lost.
TEST(CurlURLLoaderTest, ABrokenAnswerIsAskedForAgain) {
  TemporaryHome home;
  OriginHttpServer server(home.path());
  std::string body(100'000, '\0');
  // The pattern repeats every 251 bytes, and 40,000 is not a multiple of that. Byte 40,000 is 179
  // while byte 0 is 0, so a resume joined with the start of the file would fail the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 % 251);
  for (const char* path : {"cut.bin", "busy.bin", "broken.bin"}) server.setFile(path, body);
  server.setRule("cut.bin", OriginHttpServer::Rule::cut(40'000, 1));
  server.setRule("busy.bin", OriginHttpServer::Rule::answer(503).forTimes(1));
  server.setRule("broken.bin", OriginHttpServer::Rule::cut(40'000));
  for (const char* path : {"cut.bin", "busy.bin"}) {
    SCOPED_TRACE(path);
    auto [data, error] = load(*NSURL::URLWithString(server.urlFor(path)));
    ASSERT_FALSE(error) << error->description();
    EXPECT_TRUE(data == NSData(body.begin(), body.end()));
  }
  // Taken before broken.bin is loaded, so its attempts are not counted: two requests for cut.bin,
  // then two for busy.bin. Loads run one after another, which makes index 1 the resume of cut.bin,
  // starting after bytes 0 to 39,999.
  const auto requests = server.requests();
  EXPECT_EQ(requests.size(), 4U);
  EXPECT_NE(requests.at(1).head.find("\r\nRange: bytes=40000-"), std::string::npos)
      << requests.at(1).head;
  auto [data, error] = load(*NSURL::URLWithString(server.urlFor("broken.bin")));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, NSURLErrorNetworkConnectionLost);
}

TEST(CurlURLLoaderTest, InstalledLoaderServesTheSharedSession) {
  ApplicationRunLoop loop;
  auto loader = CurlURLLoader::install();
  EXPECT_EQ(NSURLSession::httpLoader(), loader);
  // The outer optional tells whether the handler ran; the pointer inside may still be null,
  // meaning success.
  std::optional<NSErrorPtr> answer;
  NSURLSession::sharedSession().dataTaskWithURL(
      *NSURL::URLWithString("http://127.0.0.1:1/artwork.png"), [&](NSData, NSErrorPtr error) {
        EXPECT_TRUE(loop.isMainThread());
        answer = error;
      });
  EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  // Uninstalled before the fatal assertion below, so that a failure cannot leave this loader in
  // the session for later tests.
  NSURLSession::setHTTPLoader(nullptr);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->code, NSURLErrorCannotConnectToHost);
}

TEST(CurlURLLoaderTest, EachRequestCarriesOnlyTheCookiesOfItsURL) {
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAllCookies();
  storage.setCookie({"session", "s1", "media.example.com", "/", false});
  storage.setCookie({"cdn", "c1", ".example.com", "/", false});
  storage.setCookie({"deep", "d1", "media.example.com", "/private/", false});
  storage.setCookie({"secure", "x1", "media.example.com", "/", true});
  storage.setCookie({"other", "o1", "elsewhere.example.org", "/", false});
  // A line break in the value would end the Cookie line and start another header. No expected
  // header below contains this cookie, so it must be left out whole.
  storage.setCookie({"broken", "a\r\nX-Injected: 1", "media.example.com", "/", false});
  // The longer path comes first, then the order of storing: deep leads although it was stored
  // third. The secure cookie appears only for https, and the leading dot lets cdn match
  // img.example.com too.
  struct Case {
    std::string url;
    std::string header;
  } cases[] = {
      {"http://media.example.com/a.jpg", "session=s1; cdn=c1"},
      {"https://media.example.com/private/a.jpg", "deep=d1; session=s1; cdn=c1; secure=x1"},
      {"http://img.example.com/a.jpg", "cdn=c1"},
      {"http://example.net/a.jpg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(CurlURLLoader::cookieHeaderForURL(*NSURL::URLWithString(c.url)), c.header);
  }
  storage.removeAllCookies();
}

// Redirects are followed as the device's URL loading does: at most ten, to http and https
// only; a loop or another scheme ends in an error, never in a hang or a read of a local file.
TEST(CurlURLLoaderTest, RedirectsAreFollowedTenTimesToHttpOnly) {
  const std::string path = RealTestMedia::get().sideloadedVtt;
  LocalHttpServer server(path);
  // hop0 -> hop1 -> ... -> hop9 -> served: ten redirects; chain11 adds an eleventh.
  for (int i = 0; i < 9; ++i) {
    server.redirect("hop" + std::to_string(i), server.urlFor("hop" + std::to_string(i + 1)));
  }
  server.redirect("hop9", "/served.vtt", 307);  // relative to the URL it answers
  server.redirect("chain11", server.urlFor("hop0"));
  // The loop alternates between two names of the same server, so it also crosses hosts, and mixes
  // 301 with 308.
  server.redirect("loop-a", server.urlFor("loop-b", "localhost"), 301);
  server.redirect("loop-b", server.urlFor("loop-a"), 308);
  // The target is a file that exists and can be read, so following the redirect would return data
  // instead of the expected error.
  server.redirect("to-file", "file://" + path);
  server.redirect("to-ftp", "ftp://127.0.0.1/served.vtt", 303);
  server.redirect("nowhere", "", 302);
  struct Case {
    std::string name;
    std::int64_t code;  // 0: the file's bytes come back
  } cases[] = {
      {"hop0", 0},
      {"hop5", 0},
      {"chain11", NSURLErrorHTTPTooManyRedirects},
      {"loop-a", NSURLErrorHTTPTooManyRedirects},
      {"to-file", NSURLErrorUnsupportedURL},
      {"to-ftp", NSURLErrorUnsupportedURL},
      {"nowhere", NSURLErrorBadServerResponse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [data, error] = load(*NSURL::URLWithString(server.urlFor(c.name)));
    if (c.code == 0) {
      ASSERT_FALSE(error) << error->description();
      EXPECT_EQ(data, bytesOf(path));
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain, NSURLErrorDomain);
      EXPECT_EQ(error->code, c.code) << error->description();
      EXPECT_TRUE(data.empty());
    }
  }
  // Ten redirects and the file: eleven requests from hop0; the loop stopped after eleven.
  const auto requests = server.requests();
  // Callers end the prefix with a space so that it matches the complete path.
  const auto count = [&](const std::string& line) {
    return std::count_if(requests.begin(), requests.end(),
                         [&](const std::string& head) { return head.starts_with(line); });
  };
  // Only hop0 and hop5 get this far. From chain11, ten redirects lead to hop9, whose own redirect
  // would be the eleventh.
  EXPECT_EQ(count("GET /served.vtt "), 2);
  // The first request plus ten followed redirects: six for loop-a and five for loop-b.
  EXPECT_EQ(count("GET /loop-a ") + count("GET /loop-b "), 11);
}

// Each hop asks the cookie storage again: a cookie goes only where its own domain and path
// match, so the first host's session never reaches the host a redirect names.
TEST(CurlURLLoaderTest, EachRedirectCarriesTheCookiesOfItsOwnURL) {
  LocalHttpServer server(RealTestMedia::get().sideloadedVtt);
  server.redirect("start.vtt", server.urlFor("deep/target.vtt", "localhost"));
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAllCookies();
  storage.setCookie({"first", "f1", "127.0.0.1", "/", false});
  storage.setCookie({"second", "s2", "localhost", "/", false});
  storage.setCookie({"deep", "d3", "localhost", "/deep/", false});
  // Right host but wrong path, so it must stay out of the second request, just as first must for
  // its host.
  storage.setCookie({"shallow", "x4", "localhost", "/other/", false});
  auto [data, error] = load(*NSURL::URLWithString(server.urlFor("start.vtt")));
  // Cleared before the assertions, which may return early; load() has already finished with the
  // cookies.
  storage.removeAllCookies();
  ASSERT_FALSE(error) << error->description();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_TRUE(requests[0].starts_with("GET /start.vtt "));
  EXPECT_NE(requests[0].find("\r\nCookie: first=f1"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("s2"), std::string::npos) << requests[0];
  EXPECT_TRUE(requests[1].starts_with("GET /deep/target.vtt "));
  EXPECT_NE(requests[1].find("\r\nHost: localhost:"), std::string::npos) << requests[1];
  EXPECT_NE(requests[1].find("deep=d3"), std::string::npos) << requests[1];
  EXPECT_NE(requests[1].find("second=s2"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].find("f1"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].find("x4"), std::string::npos) << requests[1];
}

}  // namespace
