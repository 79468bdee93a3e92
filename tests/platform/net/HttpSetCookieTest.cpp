/*
 * Checks how one Set-Cookie field, read with the URL that sent it, becomes a cookie or is refused.
 * One parameterised test runs over the table and compares first whether there is a cookie at all,
 * then the cookie and its expired flag. The URL supplies the default domain and path, and its host
 * limits which Domain values are accepted.
 */
#include "platform/net/HttpSetCookie.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct SetCookieCase {
  // Ends the generated test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string field;
  std::string url;
  std::optional<NSHTTPCookie> cookie;  // absent: ignored
  // A field that removes a cookie still parses to one, with this set.
  bool expired = false;
};

class HttpSetCookieTest : public testing::TestWithParam<SetCookieCase> {};

TEST_P(HttpSetCookieTest, AFieldBecomesTheCookieTheStorageKeeps) {
  const auto& c = GetParam();
  const auto parsed = HttpSetCookie::parse(c.field, c.url);
  // Ends the test on a mismatch, so past the return below both optionals hold a value and can be
  // dereferenced.
  ASSERT_EQ(parsed.has_value(), c.cookie.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->cookie, *c.cookie);
  EXPECT_EQ(parsed->expired, c.expired);
}

// Without Domain the cookie keeps the bare host; an accepted parent domain is stored in lower case
// with a leading dot. An address or public suffix may name only itself, and then stays a bare
// host. Without Path, the URL's path is cut at its last slash: /v/a/index.m3u8 gives /v/a, and /x
// gives /. Name and value together may reach 4096 bytes: "s" with 4095 more is kept, with 4096 it
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpSetCookieTest,
    testing::Values(
        SetCookieCase{"HostOnlyWithDefaultPath", "s=1", "http://cdn.test/v/a/index.m3u8",
                      NSHTTPCookie{"s", "1", "cdn.test", "/v/a", false}},
        SetCookieCase{"Attributes", " s = 1 ; Path=/v; Domain=.Example.Test; Secure; HttpOnly",
                      "https://cdn.example.test/x",
                      NSHTTPCookie{"s", "1", ".example.test", "/v", true}},
        SetCookieCase{"DomainOfAnotherHostIsIgnored", "s=1; Domain=evil.test",
                      "http://cdn.example.test/x", std::nullopt},
        SetCookieCase{"AddressesHaveNoParentDomain", "s=1; Domain=0.1", "http://127.0.0.1/x",
                      std::nullopt},
        SetCookieCase{"AnAddressMayNameItself", "s=1; Domain=127.0.0.1", "http://127.0.0.1/x",
                      NSHTTPCookie{"s", "1", "127.0.0.1", "/", false}},
        SetCookieCase{"MaxAgeZeroRemoves", "s=; Max-Age=0", "http://a.test/",
                      NSHTTPCookie{"s", "", "a.test", "/", false}, true},
        SetCookieCase{"PastExpiresRemoves", "s=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
                      "http://a.test/", NSHTTPCookie{"s", "1", "a.test", "/", false}, true},
        SetCookieCase{"FutureExpiresKeeps", "s=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT",
                      "http://a.test/", NSHTTPCookie{"s", "1", "a.test", "/", false}},
        // Public suffixes (the system's list): a cookie for one would go to every site under it.
        SetCookieCase{"APublicSuffixIsNoDomain", "s=1; Domain=com", "http://www.example.com/",
                      std::nullopt},
        SetCookieCase{"ATwoLabelPublicSuffixIsNoDomain", "s=1; Domain=.co.uk",
                      "http://www.example.co.uk/", std::nullopt},
        SetCookieCase{"APrivatePublicSuffixIsNoDomain", "s=1; Domain=github.io",
                      "https://someone.github.io/", std::nullopt},
        SetCookieCase{"APublicSuffixsOwnHostKeepsItsOwn", "s=1; Domain=com", "http://com/",
                      NSHTTPCookie{"s", "1", "com", "/", false}},
        SetCookieCase{"ARegistrableDomainUnderOne", "s=1; Domain=example.co.uk",
                      "http://www.example.co.uk/x",
                      NSHTTPCookie{"s", "1", ".example.co.uk", "/", false}},
        SetCookieCase{"TooLarge", "s=" + std::string(4096, 'v'), "http://a.test/", std::nullopt},
        SetCookieCase{"AsLargeAsKept", "s=" + std::string(4095, 'v'), "http://a.test/",
                      NSHTTPCookie{"s", std::string(4095, 'v'), "a.test", "/", false}},
        // Found by fuzzing: a host-only cookie of this host would have gone to every .com.
        SetCookieCase{"AHostThatBeginsWithADot", "s=1", "http://.com/x", std::nullopt},
        SetCookieCase{"NoName", "=1", "http://a.test/", std::nullopt},
        SetCookieCase{"NoPair", "justtext", "http://a.test/", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
