/*
 * Exercises CurlURLLoader both called directly and installed behind the shared NSURLSession.
 * load() turns a callback request into a returned value by running an ApplicationRunLoop until the
 * answer reaches the main queue; the file and failure tests then compare that value. The requests
 * go to files or to loopback addresses, and the cookie test only builds header strings.
 */
#include "platform/engine/real/CurlURLLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/core/Dispatch.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/engine/real/RealTestMediaExtras.h"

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
  DispatchQueue::global().async([&, loader] {
    loader->load(url, [&](NSData data, NSErrorPtr error) {
      // The answer hops to the main queue, so `answers` and `answer` are touched only by the
      // thread that runs the loop and need no lock.
      DispatchQueue::main().async([&, data = std::move(data), error]() mutable {
        ++answers;
        answer = Loaded{std::move(data), std::move(error)};
      });
    });
  });
  EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  // The predicate never holds and the deadline is zero: this gives a second callback that is
  // already queued the chance to raise the count checked below.
  loop.runUntil([] { return false; }, std::chrono::milliseconds(0));
  EXPECT_EQ(answers, 1);
  return answer.value_or(Loaded{});
}

NSData bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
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

TEST(CurlURLLoaderTest, InstalledLoaderServesTheSharedSession) {
  ApplicationRunLoop loop;
  auto loader = CurlURLLoader::install();
  EXPECT_EQ(NSURLSession::httpLoader(), loader);
  // The optional tells "no answer yet" from "answered with a null error", which a bare pointer
  // could not.
  std::optional<NSErrorPtr> answer;
  NSURLSession::sharedSession().dataTaskWithURL(
      *NSURL::URLWithString("http://127.0.0.1:1/artwork.png"), [&](NSData, NSErrorPtr error) {
        EXPECT_TRUE(loop.isMainThread());
        answer = error;
      });
  EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  // The loader is static session state that outlives this test, so it is taken out before the
  // ASSERT below, which returns early when it fails.
  NSURLSession::setHTTPLoader(nullptr);
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ((*answer)->code, NSURLErrorCannotConnectToHost);
}

TEST(CurlURLLoaderTest, EachRequestCarriesOnlyTheCookiesOfItsURL) {
  // The storage is shared by the process, so it is emptied before and after. The fields are name,
  // value, domain, path and secure flag.
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAllCookies();
  storage.setCookie({"session", "s1", "media.example.com", "/", false});
  storage.setCookie({"cdn", "c1", ".example.com", "/", false});
  storage.setCookie({"deep", "d1", "media.example.com", "/private/", false});
  storage.setCookie({"secure", "x1", "media.example.com", "/", true});
  storage.setCookie({"other", "o1", "elsewhere.example.org", "/", false});
  // A line break in the value would start a new header line, so no expected header below holds
  // this cookie.
  storage.setCookie({"broken", "a\r\nX-Injected: 1", "media.example.com", "/", false});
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

}  // namespace
