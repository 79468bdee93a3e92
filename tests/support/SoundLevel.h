#pragma once

#include <optional>
#include <string>

// The level of sound written to a WAV file (16-bit integer or 32-bit float samples, any
// number of channels), as a sound server's meter would show it: the root mean square of every
// sample from `from` seconds to `to` seconds (or the end), in decibels below full scale.
// Absent when the file is not such a WAV file or holds no sample in the span; minus infinity
// for silence.
std::optional<double> soundLevelOfWav(const std::string& path, double from = 0,
                                      double to = 1e9);
