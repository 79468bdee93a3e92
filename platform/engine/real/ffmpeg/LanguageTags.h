#pragma once

#include <optional>
#include <string>

// Language codes as media containers write them (ISO 639-2, "eng", "fre"/"fra"; sometimes
// already a BCP 47 tag such as "en" or "pt-BR") turned into what the AV object model
// reports: a BCP 47 tag for selection options and tracks, and a readable name.

// The BCP 47 tag for a container's language code: the two-letter code when the language has
// one ("eng" -> "en", "fre" and "fra" -> "fr"), the code as written otherwise. Absent for an
// empty code and for "und" (undetermined), which name no language.
std::optional<std::string> languageTagForContainerCode(const std::string& code);

// The English name of a language tag's language ("en" -> "English", "pt-BR" -> "Portuguese");
// absent for a language not known here.
std::optional<std::string> languageDisplayName(const std::string& tag);
