#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Pieces of the HTTP layer's answers to its readers: Range values read, status lines and
// empty answers written.
namespace HttpLayerAnswers {

// "bytes=S-" or "bytes=S-E": S (0 for anything else).
std::uint64_t firstByteOf(const std::string& range);
// "bytes=S-E": E, when given.
std::optional<std::uint64_t> lastByteOf(const std::string& range);
// The total length in a Content-Range value ("bytes 0-99/1000").
std::optional<std::uint64_t> totalOf(const std::string& contentRange);
// Text that can stand in a header field (no line break, no NUL).
bool isFieldText(const std::string& text);
const char* reasonPhrase(long status);
// A whole answer without a body.
std::string emptyAnswer(long status);

}  // namespace HttpLayerAnswers
