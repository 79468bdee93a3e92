#include "platform/Foundation/DataURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(DataURL, DecodesPlainAndBase64DataAndRefusesTheRest) {
  const struct {
    const char* url;
    std::optional<std::string> bytes;
  } cases[] = {
      {"data:,", ""},
      {"data:,A%20brief%20note", "A brief note"},
      {"DATA:text/plain;charset=utf-8,caf%C3%A9", "caf\xC3\xA9"},
      {"data:;base64,SGVsbG8=", "Hello"},
      {"data:image/png;BASE64,SGVsbG8", "Hello"},  // padding left out
      {"data:;base64,SGVs%0AbG8h",
       "Hell"
       "o!"},  // an escaped line break is skipped
      {"data:;base64,AA==", std::string(1, '\0')},
      {"data:,text#fragment", "text"},
      {"data:;base64,SGVsbG8=#x", "Hello"},
      {"data:text/plain", std::nullopt},          // no comma
      {"data:;base64,S", std::nullopt},           // a lone digit is less than a byte
      {"data:;base64,SG=Vs", std::nullopt},       // data after the padding
      {"data:;base64,SGVsbG8===", std::nullopt},  // too much padding
      {"data:;base64,SGV*", std::nullopt},        // not a base64 digit
      {"data:,bad%zz", std::nullopt},             // a broken escape
      {"https://example.com/a.png", std::nullopt},
      {"dat", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto bytes = dataURLContents(c.url);
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes);
    }
  }
}
