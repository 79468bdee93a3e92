#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Runs one solid RGB frame of `size` x `size` pixels through the libavfilter chain `chain` and
// answers the middle pixel of what comes out, as RGB; nothing when the chain does not parse
// or run. Kept apart from the tests that use it: FFmpeg's headers and the AV object model's
// declare some of the same names.
std::optional<std::array<int, 3>> runFilterChain(const std::string& chain,
                                                 const std::array<std::uint8_t, 3>& rgb, int size);
