/*
 * Checks how a URL or an asset is turned into a source: its kind, the location string, and the
 * header fields and cookies that go with it. The first test needs only URLs. The second gives one
 * set of options to three assets, over HTTP, HTTPS and as a file, so that the differences come
 * from the URL alone.
 */
#include "platform/engine/real/ffmpeg/FfmpegSource.h"

#include <gtest/gtest.h>

#include "platform/AVFoundation/AVURLAsset.h"

namespace {

// For literals that are known to parse: the result is dereferenced unchecked.
NSURL url(const std::string& text) {
  return *NSURL::URLWithString(text);
}

// The scheme is matched without regard to case, but the location keeps the spelling it was given.
// File paths stay unescaped behind "file:", even with a space or a colon. Unsupported URLs,
// including one without a scheme, have an empty location.
TEST(FfmpegSourceTest, KindAndLocationFollowTheScheme) {
  struct Case {
    NSURL url;
    FfmpegSource::Kind kind;
    std::string location;
  } cases[] = {
      {NSURL::fileURLWithPath("/media/a clip:1.mp4"), FfmpegSource::Kind::File,
       "file:/media/a clip:1.mp4"},
      {url("https://cdn.example.com/a.m3u8?t=1"), FfmpegSource::Kind::Network,
       "https://cdn.example.com/a.m3u8?t=1"},
      {url("HTTP://cdn.example.com/a.mp4"), FfmpegSource::Kind::Network,
       "HTTP://cdn.example.com/a.mp4"},
      {url("rtsp://cam.example.com/live"), FfmpegSource::Kind::Unsupported, ""},
      {url("clip.mp4"), FfmpegSource::Kind::Unsupported, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.absoluteString());
    auto source = FfmpegSource::fromURL(c.url);
    EXPECT_EQ(source.kind, c.kind);
    EXPECT_EQ(source.location, c.location);
  }
}

TEST(FfmpegSourceTest, NetworkAssetKeepsSafeHeadersAndTheCookiesOfItsURL) {
  // Two of the five may pass. The others have a line break in the value, a colon in the name, or
  // an empty name.
  const std::map<std::string, std::string> headers{{"Authorization", "Bearer abc"},
                                                   {"X-Injected", "1\r\nHost: elsewhere"},
                                                   {"Bad:Name", "x"},
                                                   {"", "x"},
                                                   {"User-Agent", "Kavri/1.0"}};
  const std::vector<NSHTTPCookie> cookies{
      {"session", "s1", "media.example.com", "/", false},
      {"other", "o1", "elsewhere.example.org", "/", false},
      {"deep", "d1", "media.example.com", "/private/", false},
      {"secure", "x1", "media.example.com", "/", true},
      {"split", "a;b=c", "media.example.com", "/", false},
  };
  AVURLAssetOptions options{{AVURLAssetHTTPHeaderFieldsKey, headers},
                            {AVURLAssetHTTPCookiesKey, cookies}};
  auto plain = FfmpegSource::fromAsset(
      *AVURLAsset::URLAssetWithURL(url("http://media.example.com/v/a.mp4"), options));
  EXPECT_EQ(plain.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer abc"},
                                                               {"User-Agent", "Kavri/1.0"}}));
  std::vector<std::string> names;
  for (const auto& cookie : plain.cookies) names.push_back(cookie.name);
  // For /v/a.mp4 over HTTP, "other" fails on the domain, "deep" on the path, "secure" on the
  // scheme, and "split" on the semicolon in its value.
  EXPECT_EQ(names, std::vector<std::string>{"session"});

  auto secure = FfmpegSource::fromAsset(
      *AVURLAsset::URLAssetWithURL(url("https://media.example.com/private/a.mp4"), options));
  names.clear();
  for (const auto& cookie : secure.cookies) names.push_back(cookie.name);
  // HTTPS and the /private/ path now let "deep" and "secure" in, in the order they were given.
  // "split" stays out, as its value is still the obstacle.
  EXPECT_EQ(names, (std::vector<std::string>{"session", "deep", "secure"}));

  // A file never sends any of it.
  auto file = FfmpegSource::fromAsset(
      *AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath("/media/a.mp4"), options));
  EXPECT_TRUE(file.headers.empty());
  EXPECT_TRUE(file.cookies.empty());
}

}  // namespace
