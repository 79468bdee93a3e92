/*
 * Builds media sources from asset URLs and options, and checks which are accepted and what request
 * header lines they give. A URL passes through `sourceFor`, which yields either a source or an
 * error; the cases then look at the source's location and network flag, or ask its request rules
 * for the lines of a given URL. Cookie matching runs as a table of parameterized cases, each with
 * its own cookies. The last case takes the rules straight from an asset and has to manage the
 * shared cookie storage, which is process-wide state.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSHTTPCookie.h"
#include "platform/Foundation/NSHTTPCookieStorage.h"
#include "platform/engine/real/mpv/MpvSource.h"

namespace {

// An unparsable URL is recorded as a failure but does not stop the helper: the file URL for "/"
// takes its place, so the caller still gets a variant to inspect.
std::variant<MpvSource, NSErrorPtr> sourceFor(const std::string& url,
                                              AVURLAssetOptions options = {}) {
  auto parsed = NSURL::URLWithString(url);
  EXPECT_TRUE(parsed.has_value()) << url;
  return MpvSource::forAsset(
      AVURLAsset::URLAssetWithURL(parsed.value_or(NSURL::fileURLWithPath("/")), options));
}

struct LocationCase {
  std::string url;
  std::optional<std::string> location;  // absent: refused
  // Compared only for accepted URLs; a refused row leaves the loop before it is read.
  bool network;
};

TEST(MpvSourceTest, OnlyFilesAndHttpSourcesReachTheEngine) {
  // A file URL turns into a decoded path ("a%20b.mp4" becomes "a b.mp4"), while an HTTP URL keeps
  // its query and even its upper-case scheme, so the scheme must be matched without regard to
  // case.
  const LocationCase cases[] = {
      {"file:///media/a%20b.mp4", "/media/a b.mp4", false},
      {"http://example.com/a.m3u8?x=1", "http://example.com/a.m3u8?x=1", true},
      {"HTTPS://example.com/a.mp4", "HTTPS://example.com/a.mp4", true},
      {"ftp://example.com/a.mp4", std::nullopt, false},
      {"av://lavfi/testsrc", std::nullopt, false},
      {"memory://abc", std::nullopt, false},
      {"edl://a.mp4", std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto source = sourceFor(c.url);
    if (!c.location) {
      // Fatal on purpose: `std::get` on the wrong alternative would throw. It also ends the
      // remaining rows.
      ASSERT_TRUE(std::holds_alternative<NSErrorPtr>(source)) << c.url;
      EXPECT_EQ(std::get<NSErrorPtr>(source)->code, -1002) << c.url;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<MpvSource>(source)) << c.url;
    EXPECT_EQ(std::get<MpvSource>(source).location(), *c.location) << c.url;
    EXPECT_EQ(std::get<MpvSource>(source).isNetwork(), c.network) << c.url;
  }
}

TEST(MpvSourceTest, HeadersThatCouldSplitARequestAreDroppedAndUserAgentIsItsOwnSetting) {
  AVURLAssetOptions options;
  // Of five fields two survive. The NUL value needs its explicit length 3, since a plain literal
  // would stop at the NUL and become the valid value "a".
  options[AVURLAssetHTTPHeaderFieldsKey] =
      std::map<std::string, std::string>{{"Authorization", "Bearer t"},
                                         {"user-agent", "Box/2"},
                                         {"Bad Name", "x"},
                                         {"X-Split", "a\r\nInjected: 1"},
                                         {"X-Nul", std::string("a\0b", 3)}};
  auto source = std::get<MpvSource>(sourceFor("https://example.com/a.mp4", options));
  // The lines are asked for another file on the asset's host, as a segment would be, and
  // "user-agent" comes back spelled "User-Agent".
  EXPECT_EQ(source.requestRules().headerLinesFor("https://example.com/b.ts"),
            (std::vector<std::string>{"Authorization: Bearer t", "User-Agent: Box/2"}));
}

TEST(MpvSourceTest, FileSourcesCarryNoRequestOptions) {
  AVURLAssetOptions options;
  options[AVURLAssetHTTPHeaderFieldsKey] = std::map<std::string, std::string>{{"X-A", "1"}};
  options[AVURLAssetHTTPCookiesKey] = std::vector<NSHTTPCookie>{{"a", "1", "", "/", false}};
  auto source = std::get<MpvSource>(sourceFor("file:///media/a.mp4", options));
  // The header field and cookie given above leave no trace in the rules of a file source, even
  // when they are asked about an HTTP URL.
  EXPECT_FALSE(source.requestRules().hasHeaderFields());
  EXPECT_TRUE(source.requestRules().headerLinesFor("http://a.test/").empty());
}

struct CookieCase {
  // Also the suffix of the generated test name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  std::string url;
  std::vector<NSHTTPCookie> cookies;
  // The whole line, "Cookie: " included; absent means that no header line at all is expected.
  std::optional<std::string> cookie;  // the Cookie field of a request for the URL
};

class MpvSourceCookieTest : public testing::TestWithParam<CookieCase> {};

TEST_P(MpvSourceCookieTest, TheAssetsCookiesGoWithTheRequestsTheyMatch) {
  AVURLAssetOptions options;
  options[AVURLAssetHTTPCookiesKey] = GetParam().cookies;
  auto source = std::get<MpvSource>(sourceFor(GetParam().url, options));
  const auto lines = source.requestRules().headerLinesFor(GetParam().url);
  // The options hold cookies and no header fields, so the first line is the Cookie line.
  EXPECT_EQ(lines.empty() ? std::nullopt : std::optional(lines.front()), GetParam().cookie);
}

// A domain with a leading dot matches the domain itself and its subdomains, and the port plays no
// part. DomainCookieOnASubdomain gets nothing because of its path: "/v" covers "/v/a.mp4" but not
// "/a.mp4". A value with a semicolon or line break drops the whole cookie instead of being
// trimmed.
INSTANTIATE_TEST_SUITE_P(
    Jars, MpvSourceCookieTest,
    testing::Values(CookieCase{"HostOnly",
                               "https://cdn.example.com/v/a.m3u8",
                               {{"s", "1", "cdn.example.com", "/", false}},
                               "Cookie: s=1"},
                    CookieCase{"HostWithPort",
                               "http://127.0.0.1:8080/a.mp4",
                               {{"s", "1", "127.0.0.1", "/", false}},
                               "Cookie: s=1"},
                    CookieCase{"DomainCookieOnTheDomainItself",
                               "https://example.com/a.mp4",
                               {{"s", "1", ".example.com", "/", false}},
                               "Cookie: s=1"},
                    CookieCase{"DomainCookieOnASubdomain",
                               "https://a.example.com/a.mp4",
                               {{"s", "1", ".example.com", "/v", false}},
                               std::nullopt},
                    CookieCase{"DomainCookieOnASubdomainPath",
                               "https://a.example.com/v/a.mp4",
                               {{"s", "1", ".example.com", "/v", false}},
                               "Cookie: s=1"},
                    CookieCase{"OtherHost",
                               "https://example.com/a.mp4",
                               {{"s", "1", "other.com", "/", false}},
                               std::nullopt},
                    CookieCase{"SecureOverHttp",
                               "http://example.com/a.mp4",
                               {{"s", "1", "example.com", "/", true}},
                               std::nullopt},
                    CookieCase{"ValueThatWouldAddAttributes",
                               "https://example.com/a.mp4",
                               {{"s", "1; domain=evil.com", "example.com", "/", false}},
                               std::nullopt},
                    CookieCase{
                        "ValueWithALineBreak",
                        "https://example.com/a.mp4",
                        {{"s", "1\nt=2; path=/; domain=evil.com", "example.com", "/", false}},
                        std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The rules come from the asset's options; the shared cookie storage is emptied around the
// case so that only the asset's own cookie goes.
TEST(MpvSourceTest, AssetOptionsAreTheRequestRules) {
  NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
  AVURLAssetOptions options;
  options[AVURLAssetHTTPHeaderFieldsKey] = std::map<std::string, std::string>{{"X-A", "1"}};
  // The value "x;y" costs only its own cookie; "c" still goes.
  options[AVURLAssetHTTPCookiesKey] =
      std::vector<NSHTTPCookie>{{"c", "1", "a.test", "/", false}, {"bad", "x;y", "a.test", "/"}};
  const auto rules = MpvSource::requestRulesOf(
      *AVURLAsset::URLAssetWithURL(*NSURL::URLWithString("http://a.test/v.mp4"), options));
  // The origin spells out the default port, 80 for http, though the URL names none.
  EXPECT_EQ(rules.origin(), "http://a.test:80");
  EXPECT_EQ(rules.headerLinesFor("http://a.test/v.mp4"),
            (std::vector<std::string>{"X-A: 1", "Cookie: c=1"}));
  // A failed EXPECT does not return, so this cleanup still runs after a mismatch above.
  NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
}

}  // namespace
