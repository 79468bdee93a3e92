/*
 * Checks which cookies the shared storage returns for a URL and in what order, and which fields
 * identify a cookie when it is set again or deleted. The storage is one object shared by the whole
 * process, so the fixture empties it both before and after each test; otherwise cookies left by
 * one test would match in the next.
 */
#include "platform/Foundation/NSHTTPCookieStorage.h"

#include <gtest/gtest.h>

namespace {

class NSHTTPCookieStorageTest : public testing::Test {
 protected:
  NSHTTPCookieStorageTest() { storage.removeAllCookies(); }
  ~NSHTTPCookieStorageTest() override { storage.removeAllCookies(); }

  // The URL must parse, since the optional is dereferenced unchecked. The storage's order is kept,
  // so callers test order as well as membership.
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
  storage.setCookie({"host", "1", "media.example.com", "/", false});
  storage.setCookie({"wide", "2", ".example.com", "/", false});
  storage.setCookie({"vod", "3", ".example.com", "/vod", false});
  storage.setCookie({"safe", "4", ".example.com", "/", true});
  storage.setCookie({"other", "5", "example.org", "/", false});

  // Names are listed in the order returned: the longer path /vod first, then the / cookies as they
  // were set. A domain without a leading dot matches that host alone, so cdn.media.example.com
  // misses "host". /vodka misses "vod" because a path matches only at a segment boundary.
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
  // The value is left empty because name, domain and path alone pick the cookie.
  storage.deleteCookie({"token", "", "example.com", "/", false});
  ASSERT_EQ(storage.cookies().size(), 1u);
  EXPECT_EQ(storage.cookies()[0].path, "/a");
}

}  // namespace
