/*
 * Looks languages up in a fixed table that ties a two-letter code, two three-letter codes and an
 * English name together. Both lookups lowercase their input and scan the table from the top, and
 * neither changes any state. One turns a container's code into a tag and hands unknown codes back;
 * the other finds a name and returns nothing for a language it does not know.
 */
#include "platform/engine/real/ffmpeg/LanguageTags.h"

#include <algorithm>
#include <cctype>

namespace {

struct Language {
  const char* two;            // ISO 639-1
  const char* terminology;    // ISO 639-2/T
  const char* bibliographic;  // ISO 639-2/B (the same as /T for most languages)
  const char* name;
};

// The languages media commonly carries.
constexpr Language kLanguages[] = {
    {"ar", "ara", "ara", "Arabic"},
    {"bg", "bul", "bul", "Bulgarian"},
    {"bn", "ben", "ben", "Bengali"},
    {"ca", "cat", "cat", "Catalan"},
    {"cs", "ces", "cze", "Czech"},
    {"cy", "cym", "wel", "Welsh"},
    {"da", "dan", "dan", "Danish"},
    {"de", "deu", "ger", "German"},
    {"el", "ell", "gre", "Greek"},
    {"en", "eng", "eng", "English"},
    {"es", "spa", "spa", "Spanish"},
    {"et", "est", "est", "Estonian"},
    {"eu", "eus", "baq", "Basque"},
    {"fa", "fas", "per", "Persian"},
    {"fi", "fin", "fin", "Finnish"},
    {"fr", "fra", "fre", "French"},
    {"ga", "gle", "gle", "Irish"},
    {"gl", "glg", "glg", "Galician"},
    {"he", "heb", "heb", "Hebrew"},
    {"hi", "hin", "hin", "Hindi"},
    {"hr", "hrv", "hrv", "Croatian"},
    {"hu", "hun", "hun", "Hungarian"},
    {"id", "ind", "ind", "Indonesian"},
    {"is", "isl", "ice", "Icelandic"},
    {"it", "ita", "ita", "Italian"},
    {"ja", "jpn", "jpn", "Japanese"},
    {"ko", "kor", "kor", "Korean"},
    {"lt", "lit", "lit", "Lithuanian"},
    {"lv", "lav", "lav", "Latvian"},
    {"ms", "msa", "may", "Malay"},
    {"nb", "nob", "nob", "Norwegian Bokmål"},
    {"nl", "nld", "dut", "Dutch"},
    {"no", "nor", "nor", "Norwegian"},
    {"pl", "pol", "pol", "Polish"},
    {"pt", "por", "por", "Portuguese"},
    {"ro", "ron", "rum", "Romanian"},
    {"ru", "rus", "rus", "Russian"},
    {"sk", "slk", "slo", "Slovak"},
    {"sl", "slv", "slv", "Slovenian"},
    {"sr", "srp", "srp", "Serbian"},
    {"sv", "swe", "swe", "Swedish"},
    {"ta", "tam", "tam", "Tamil"},
    {"th", "tha", "tha", "Thai"},
    {"tr", "tur", "tur", "Turkish"},
    {"uk", "ukr", "ukr", "Ukrainian"},
    {"ur", "urd", "urd", "Urdu"},
    {"vi", "vie", "vie", "Vietnamese"},
    {"zh", "zho", "chi", "Chinese"},
};

std::string lowercase(std::string text) {
  // The character is taken as unsigned because tolower is undefined for negative values, which
  // bytes outside ASCII could give.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<std::string> languageTagForContainerCode(const std::string& code) {
  const std::string lower = lowercase(code);
  if (lower.empty() || lower == "und") return std::nullopt;
  for (const auto& language : kLanguages) {
    // Either three-letter form matches, so "GER" and "deu" both give "de".
    if (lower == language.terminology || lower == language.bibliographic) return language.two;
  }
  // Returns the caller's spelling, not the lowercased copy, so "pt-BR" keeps its capitals.
  return code;
}

std::optional<std::string> languageDisplayName(const std::string& tag) {
  // Keeps what stands before the first hyphen or underscore: "pt-BR" gives "pt". Without a
  // separator the whole tag is used, so "fre" still finds French.
  const std::string primary = lowercase(tag.substr(0, tag.find_first_of("-_")));
  for (const auto& language : kLanguages) {
    if (primary == language.two || primary == language.terminology ||
        primary == language.bibliographic) {
      return language.name;
    }
  }
  return std::nullopt;
}
