/*
 * Checks a cookie store by what it hands back: which cookies go with a URL and in what order, what
 * replaces or deletes one, and which are dropped at the limits. The store is one shared object, so
 * the fixture empties it before and after each test.
 */
#include "platform/Foundation/NSHTTPCookieStorage.h"

#include <gtest/gtest.h>

namespace {

class NSHTTPCookieStorageTest : public testing::Test {
 protected:
  NSHTTPCookieStorageTest() { storage.removeAllCookies(); }
  ~NSHTTPCookieStorageTest() override { storage.removeAllCookies(); }

  std::vector<std::string> namesFor(const std::string& url) const {
    std::vector<std::string> names;
    for (const auto& cookie : storage.cookiesForURL(*NSURL::URLWithString(url))) {
      names.push_back(cookie.name);
    }
    return names;
  }

  NSHTTPCookieStorage& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
};

TEST_F(NSHTTPCookieStorageTest, MatchesDomainPathAndSecureLikeACookieJar) {
  // Without a leading dot a cookie goes to that host alone; with one, to the domain itself and the
  // hosts below it.
  storage.setCookie({"host", "1", "media.example.com", "/", false});
  storage.setCookie({"wide", "2", ".example.com", "/", false});
  storage.setCookie({"vod", "3", ".example.com", "/vod", false});
  storage.setCookie({"safe", "4", ".example.com", "/", true});
  storage.setCookie({"other", "5", "example.org", "/", false});

  // The longer path comes first, so vod leads although it was set third; equal paths keep the
  // order of setting. A path matches whole segments, so /vod does not cover /vodka, and a domain
  // matches only at a dot, so badexample.com gets nothing.
  struct Case {
    std::string url;
    std::vector<std::string> names;
  } cases[] = {
      {"https://media.example.com/vod/a.m3u8", {"vod", "host", "wide", "safe"}},
      {"http://media.example.com/vod/a.m3u8", {"vod", "host", "wide"}},
      {"https://MEDIA.example.com/", {"host", "wide", "safe"}},
      {"https://cdn.media.example.com/vodka", {"wide", "safe"}},
      {"https://example.com/vod", {"vod", "wide", "safe"}},
      {"https://badexample.com/", {}},
      {"https://example.org/x", {"other"}},
      {"file:///tmp/example.com", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(namesFor(c.url), c.names);
  }
}

TEST_F(NSHTTPCookieStorageTest, SameNameDomainAndPathReplacesAndDeleteRemoves) {
  storage.setCookie({"token", "old", "example.com", "/", false});
  storage.setCookie({"token", "new", "example.com", "/", false});
  storage.setCookie({"token", "other-path", "example.com", "/a", false});
  ASSERT_EQ(storage.cookies().size(), 2u);
  EXPECT_EQ(storage.cookies()[0].value, "new");
  // The value plays no part in finding the cookie: empty here, it still removes the one holding
  // "new".
  storage.deleteCookie({"token", "", "example.com", "/", false});
  ASSERT_EQ(storage.cookies().size(), 1u);
  EXPECT_EQ(storage.cookies()[0].path, "/a");
}

// What a browser keeps at least (RFC 6265 section 6.1), and no more: 50 a domain, 3,000 in
// all, 4,096 bytes a cookie. The oldest makes room.
TEST_F(NSHTTPCookieStorageTest, KeepsWhatABrowserKeepsAndNoMore) {
  for (int i = 0; i < 60; ++i) storage.setCookie({"c" + std::to_string(i), "v", ".a.test", "/"});
  storage.setCookie({"c59", "again", "a.test", "/"});  // another slot: no leading dot
  auto names = namesFor("http://a.test/");
  ASSERT_EQ(names.size(), NSHTTPCookieStorage::kMaxCookiesPerDomain);
  // Sixty cookies leave c10 to c59; the dotless c59 counts for the same domain and pushes out c10.
  EXPECT_EQ(names.front(), "c11");
  EXPECT_EQ(names.back(), "c59");

  storage.removeAllCookies();
  for (std::size_t i = 0; i < NSHTTPCookieStorage::kMaxCookies + 5; ++i) {
    storage.setCookie({"c", "v", "h" + std::to_string(i) + ".test", "/"});
  }
  const auto all = storage.cookies();
  ASSERT_EQ(all.size(), NSHTTPCookieStorage::kMaxCookies);
  // One cookie a domain keeps the domain limit out of play; five too many drop h0 to h4.
  EXPECT_EQ(all.front().domain, "h5.test");
  EXPECT_TRUE(namesFor("http://h4.test/").empty());

  storage.removeAllCookies();
  // Name and value count together: 3 + 4,096 bytes is over the limit and refused, 4 + 4,092 just
  // meets it.
  storage.setCookie({"big", std::string(NSHTTPCookie::kMaxBytes, 'v'), "a.test", "/"});
  storage.setCookie({"fits", std::string(NSHTTPCookie::kMaxBytes - 4, 'v'), "a.test", "/"});
  EXPECT_EQ(namesFor("http://a.test/"), std::vector<std::string>{"fits"});
}

}  // namespace
