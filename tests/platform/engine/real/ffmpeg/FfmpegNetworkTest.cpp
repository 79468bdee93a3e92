// The FFmpeg side of the real engine over HTTP, against the tests' loopback server: what a
// request carries, and a server that stops sending.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/ffmpeg/FfmpegInput.h"
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"
#include "platform/net/CurlURLLoader.h"
#include "tests/platform/engine/real/RealLoop.h"
#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/platform/net/LocalHttpServer.h"

namespace {

// What one completion handler call delivered. Both members at their defaults stand for a probe
// that gave no answer in time.
struct Probed {
  AVAssetContents contents;
  NSErrorPtr error;
};

// Turns the asynchronous probe into a blocking call: the handler fills a local optional while the
// run loop turns until it has a value. If the loop gives up first, the expectation fails and an
// empty Probed comes back, so callers go on without a crash. The URL must parse, because the
// result of URLWithString is dereferenced unchecked.
Probed probe(ApplicationRunLoop& loop, const std::string& url, AVURLAssetOptions options = {}) {
  std::optional<Probed> answer;
  FfmpegProbe::probe(AVURLAsset::URLAssetWithURL(*NSURL::URLWithString(url), std::move(options)),
                     [&](AVAssetContents contents, NSErrorPtr error) {
                       answer = Probed{std::move(contents), std::move(error)};
                     });
  EXPECT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  return answer.value_or(Probed{});
}

// The header lines of a request head, without the request line.
std::vector<std::string> headerLines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t start = head.find("\r\n");
  // Here start sits on the line break before the next line, which is how the request line gets
  // skipped. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n" it begins at 14, and the lines are "A: 1" and
  // two empty strings from the closing blank line. The empty ones do no harm, as lookups compare
  // whole lines.
  while (start != std::string::npos) {
    start += 2;
    const std::size_t end = head.find("\r\n", start);
    // Without a further line break the count is npos, which makes substr take the rest of the
    // head.
    lines.push_back(head.substr(start, end == std::string::npos ? end : end - start));
    start = end;
  }
  return lines;
}

// Compares whole lines, so case and spacing count. A second cookie joined to "Cookie: session=s1"
// on the same line would make the lookup fail.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(FfmpegNetworkTest, ProbeSendsTheAssetsHeadersAndOnlyItsMatchingCookies) {
  ApplicationRunLoop loop;
  LocalHttpServer server(RealTestMedia::get().streamable);
  // The X-Injected value holds a line break: written out as it stands, its second half would
  // become a header line of its own, which is what the X-Evil check looks for.
  const std::map<std::string, std::string> headers{{"Authorization", "Bearer secret-token"},
                                                   {"User-Agent", "Kavri/1.0"},
                                                   {"X-Injected", "a\r\nX-Evil: 1"}};
  // Only the first cookie fits the request. The second belongs to another domain, and the third is
  // marked secure while the server is reached over plain HTTP.
  const std::vector<NSHTTPCookie> cookies{{"session", "s1", "127.0.0.1", "/", false},
                                          {"elsewhere", "e1", "example.com", "/", false},
                                          {"secure", "x1", "127.0.0.1", "/", true}};
  auto [contents, error] =
      probe(loop, server.urlFor("clip.mp4"),
            {{AVURLAssetHTTPHeaderFieldsKey, headers}, {AVURLAssetHTTPCookiesKey, cookies}});
  ASSERT_FALSE(error) << error->description();
  EXPECT_NEAR(CMTimeGetSeconds(contents.duration), RealTestMedia::kClipSeconds, 0.1);
  const auto requests = server.requests();
  // Without a recorded request the loop below would check nothing and the test would pass for no
  // reason.
  ASSERT_FALSE(requests.empty());
  for (const auto& head : requests) {
    const auto lines = headerLines(head);
    EXPECT_TRUE(has(lines, "Authorization: Bearer secret-token")) << head;
    EXPECT_TRUE(has(lines, "User-Agent: Kavri/1.0")) << head;
    EXPECT_TRUE(has(lines, "Cookie: session=s1")) << head;
    // The unwanted texts are searched for in the whole head, not line by line, so they are found
    // under whatever field name they might appear.
    EXPECT_EQ(head.find("X-Evil"), std::string::npos) << head;
    EXPECT_EQ(head.find("elsewhere"), std::string::npos) << head;
    EXPECT_EQ(head.find("x1"), std::string::npos) << head;
  }
}

TEST(FfmpegNetworkTest, ProbeOfAServerThatStopsSendingTimesOut) {
  ApplicationRunLoop loop;
  // The stall timeout is a static setting shared by other inputs in the process, so the old value
  // is kept and put back at the end.
  const auto previous = FfmpegInput::stallTimeout();
  FfmpegInput::setStallTimeout(std::chrono::milliseconds(300));
  {
    // Answers the head and 64 bytes of the file, then nothing until the test ends.
    LocalHttpServer server(RealTestMedia::get().streamable, 64);
    auto [contents, error] = probe(loop, server.urlFor("clip.mp4"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "NSURLErrorDomain");
    EXPECT_EQ(error->code, -1001) << error->description();
    // The 64 bytes that did arrive must not lead to partial contents next to the error.
    EXPECT_TRUE(contents.tracks.empty());
  }
  FfmpegInput::setStallTimeout(previous);
}

TEST(FfmpegNetworkTest, URLLoaderFetchesWithTheStoredCookiesOfTheURL) {
  ApplicationRunLoop loop;
  LocalHttpServer server(RealTestMedia::get().sideloadedVtt);
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  // The cookie storage is shared by the whole process. It is emptied before and after the load, so
  // that cookies from other tests don't join this request and these two don't reach later ones.
  storage.removeAllCookies();
  storage.setCookie({"session", "s1", "127.0.0.1", "/", false});
  storage.setCookie({"elsewhere", "e1", "example.com", "/", false});
  std::optional<std::pair<NSData, NSErrorPtr>> answer;
  auto loader = std::make_shared<CurlURLLoader>();
  const auto url = *NSURL::URLWithString(server.urlFor("subtitles.vtt"));
  // The load starts on a global queue, not on the main thread that runs the loop. The closure
  // holds its own shared pointer to the loader, which keeps it alive while the closure exists.
  DispatchQueue::global().async([&, loader] {
    loader->load(url, [&](NSData data, NSErrorPtr error) {
      // Hops to the main queue, so that answer is written on the thread that polls it. Data and
      // error are captured by value because the handler's parameters are gone by the time this
      // block runs, and mutable lets them be moved out.
      DispatchQueue::main().async([&, data = std::move(data), error]() mutable {
        answer.emplace(std::move(data), std::move(error));
      });
    });
  });
  ASSERT_TRUE(runRealLoopUntil(loop, [&] { return answer.has_value(); }));
  storage.removeAllCookies();
  ASSERT_FALSE(answer->second) << answer->second->description();
  const std::string text(answer->first.begin(), answer->first.end());
  EXPECT_EQ(text.substr(0, 6), "WEBVTT");
  const auto requests = server.requests();
  // Exactly one request means that requests[0] is all the traffic there was to check.
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_TRUE(has(headerLines(requests[0]), "Cookie: session=s1")) << requests[0];
  EXPECT_EQ(requests[0].find("elsewhere"), std::string::npos);
}

// The probe reads through the HTTP layer: up to ten redirects are followed, header fields go
// to the source's own host only (a redirect to another host gets the User-Agent alone), and
// the cookies go to each hop by their own domain.
TEST(FfmpegNetworkTest, ProbeFollowsRedirectsWithoutLeakingHeaderFields) {
  ApplicationRunLoop loop;
  LocalHttpServer server(RealTestMedia::get().streamable);
  // Builds hop0 to hop1 and so on up to hop8 to hop9. With hop9 to clip.mp4 that makes ten
  // redirects from hop0, and eleven from chain11.
  for (int i = 0; i < 9; ++i) {
    server.redirect("hop" + std::to_string(i), server.urlFor("hop" + std::to_string(i + 1)));
  }
  server.redirect("hop9", server.urlFor("clip.mp4"));
  server.redirect("chain11", server.urlFor("hop0"));
  server.redirect("elsewhere", server.urlFor("moved.mp4", "localhost"));
  const std::map<std::string, std::string> token{{"Authorization", "Bearer secret-token"}};
  const std::map<std::string, std::string> agent{{"User-Agent", "Kavri/1.0"}};
  const std::vector<NSHTTPCookie> cookies{{"session", "s1", "127.0.0.1", "/", false}};
  struct Case {
    std::string name;
    std::map<std::string, std::string> headers;
    bool plays;
  } cases[] = {
      {"hop0", {}, true},          // ten redirects
      {"chain11", {}, false},      // eleven
      {"elsewhere", token, true},  // the token stays home
      {"elsewhere", agent, true},  // the User-Agent is no secret
  };
  for (const auto& c : cases) {
    // Two cases share the name "elsewhere", so the trace adds the header's name to tell them
    // apart.
    SCOPED_TRACE(c.name + (c.headers.empty() ? "" : " with " + c.headers.begin()->first));
    auto [contents, error] =
        probe(loop, server.urlFor(c.name),
              {{AVURLAssetHTTPHeaderFieldsKey, c.headers}, {AVURLAssetHTTPCookiesKey, cookies}});
    if (c.plays) {
      ASSERT_FALSE(error) << error->description();
      EXPECT_NEAR(CMTimeGetSeconds(contents.duration), RealTestMedia::kClipSeconds, 0.1);
    } else {
      EXPECT_TRUE(error);
    }
  }
  // The record covers all four cases together, so these rules must hold for each request,
  // whichever case sent it.
  for (const auto& head : server.requests()) {
    const auto lines = headerLines(head);
    if (head.starts_with("GET /moved.mp4 ")) {
      EXPECT_EQ(head.find("secret-token"), std::string::npos) << head;
      EXPECT_EQ(head.find("s1"), std::string::npos) << head;  // 127.0.0.1's cookie
    } else {
      EXPECT_TRUE(has(lines, "Cookie: session=s1")) << head;
    }
  }
  const auto requests = server.requests();
  // The trailing space in the prefixes ends the path, so a longer path with the same beginning
  // isn't counted.
  auto count = [&](const std::string& start) {
    return std::count_if(requests.begin(), requests.end(),
                         [&](const std::string& head) { return head.starts_with(start); });
  };
  // One match is enough, because the case with the token also asks for moved.mp4 and sets no such
  // User-Agent.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& head) {
    return head.starts_with("GET /moved.mp4 ") &&
           head.find("User-Agent: Kavri/1.0") != std::string::npos;
  }));
  // chain11 goes through hop0 to hop9 and stops there: one hop0 more than clip.mp4.
  EXPECT_EQ(count("GET /hop9 "), count("GET /hop0 "));
  // If each of the two chains is walked once, hop0 and hop9 are asked for twice and clip.mp4 once.
  EXPECT_EQ(count("GET /clip.mp4 "), count("GET /hop0 ") - 1);
}

}  // namespace
