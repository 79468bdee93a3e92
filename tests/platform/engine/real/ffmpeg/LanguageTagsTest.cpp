#include "platform/engine/real/ffmpeg/LanguageTags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What an MPEG-4 copy holds for the language a track was described with.
TEST(LanguageTagsTest, AnMpeg4FileHoldsThreeLetterCodes) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"en", "eng"},  {"en-GB", "eng"},     {"fr", "fra"},     {"pt_BR", "por"},
      {"FR", "fra"},  {"fre", "fre"},       {"ger", "ger"},    {"Deu", "deu"},
      {"und", {}},    {"", {}},             {"xx", {}},        {"e1", {}},
      {"english", {}}};
  for (const auto& [tag, code] : cases) {
    EXPECT_EQ(containerCodeForLanguageTag(tag), code) << tag;
  }
}

}  // namespace
