/*
 * Checks which header lines a set of request rules yields for a given URL. The tests build the
 * rules from a source URL and the given fields, some also from a list of cookies, and compare the
 * complete line list, so an extra, missing or reordered line fails. Cookies come from that list
 * and from the shared storage, whose contents outlast a single test.
 */
#include "platform/net/HttpRequestRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Foundation/NSHTTPCookieStorage.h"

namespace {

class HttpRequestRulesTest : public testing::Test {
 protected:
  // Emptied on both sides of a test: cookies left by others would add to the expected lines, and
  // these would reach whichever test runs next.
  void SetUp() override { NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }
  void TearDown() override { NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }
};

struct LinesCase {
  const char* name;
  std::string requestURL;
  std::vector<std::string> lines;
};

// The source is https://media.test/v/a.m3u8 with a token, a User-Agent, a Cookie field and a
// cookie of its own; the shared storage holds one cookie for media.test and one for cdn.test.
TEST_F(HttpRequestRulesTest, EachRequestGetsTheLinesOfItsOwnURL) {
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.setCookie({"stored", "s", "media.test", "/", false});
  // The leading dot lets subdomains match, so edge.cdn.test gets this cookie below.
  storage.setCookie({"cdn", "c", ".cdn.test", "/", false});
  const HttpRequestRules rules(
      "https://media.test/v/a.m3u8",
      {{"Authorization", "Bearer t"}, {"user-agent", "Box/2"}, {"Cookie", "given=1"}},
      {{"own", "o", "media.test", "/v", false}});
  // An origin is scheme, host and port together: changing the scheme or port drops Authorization
  // and the given Cookie field, yet keeps the cookies, which go by host and path. "own" has the
  // path /v, so /v/seg1.ts gets it and /key does not.
  const LinesCase cases[] = {
      {"SameOrigin",
       "https://media.test/v/seg1.ts",
       {"Authorization: Bearer t", "User-Agent: Box/2", "Cookie: stored=s; own=o; given=1"}},
      {"SameOriginOtherPath",
       "https://media.test/key",
       {"Authorization: Bearer t", "User-Agent: Box/2", "Cookie: stored=s; given=1"}},
      {"OtherScheme",
       "http://media.test/v/seg1.ts",
       {"User-Agent: Box/2", "Cookie: stored=s; own=o"}},
      {"OtherPort",
       "https://media.test:8443/v/seg1.ts",
       {"User-Agent: Box/2", "Cookie: stored=s; own=o"}},
      {"OtherHost", "https://edge.cdn.test/v/seg1.ts", {"User-Agent: Box/2", "Cookie: cdn=c"}},
      {"NothingMatches", "https://else.test/", {"User-Agent: Box/2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rules.headerLinesFor(c.requestURL), c.lines) << c.name;
  }
  EXPECT_TRUE(rules.hasHeaderFields());
}

TEST_F(HttpRequestRulesTest, FieldsThatCouldSplitARequestOrClashWithTheLayersAreDropped) {
  // A name may hold no space, and CR LF in a value would start a new line. The NUL value needs its
  // explicit length of 3, or the string would end at "a".
  const HttpRequestRules rules("http://a.test/x", {{"Bad Name", "x"},
                                                   {"X-Split", "a\r\nInjected: 1"},
                                                   {"X-Nul", std::string("a\0b", 3)},
                                                   {"Range", "bytes=5-"},
                                                   {"X-Good", "1"}});
  EXPECT_EQ(rules.headerLinesFor("http://a.test/y"), std::vector<std::string>{"X-Good: 1"});
}

// The component hands the shared storage's cookies to the asset too: a cookie in both goes
// once; one of the same name for another path is another cookie.
TEST_F(HttpRequestRulesTest, ACookieInTheStorageAndTheAssetsListGoesOnce) {
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  storage.setCookie({"s", "1", ".a.test", "/", false});
  // The list repeats the stored s=1 and names "own" twice; both go once, the storage's cookie
  // first and then the list's order.
  const HttpRequestRules rules("http://a.test/v.mp4", {},
                               {{"s", "1", ".a.test", "/", false},
                                {"s", "2", "a.test", "/v.mp4", false},
                                {"own", "o", "a.test", "/", false},
                                {"own", "o", "a.test", "/", false}});
  EXPECT_EQ(rules.headerLinesFor("http://a.test/v.mp4"),
            (std::vector<std::string>{"Cookie: s=1; s=2; own=o"}));
}

}  // namespace
