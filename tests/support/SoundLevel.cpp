/*
 * Reads the whole WAV file into memory, walks its chunks until it reaches the sample data, then
 * squares and averages the samples of the requested span. The format chunk has to come before the
 * data chunk, because the walk ends at the data. Samples of all channels go into one sum, so the
 * result is a single level for the file.
 */
#include "tests/support/SoundLevel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace {
std::uint32_t le32(const unsigned char* p) {
  // The top byte is widened to unsigned before its shift, since a value of 128 or more would not
  // fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
}  // namespace

std::optional<double> soundLevelOfWav(const std::string& path, double from, double to) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::size_t dataStart = 0, dataSize = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = le32(&bytes[at + 4]);
    const std::size_t body = at + 8;
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
      format = le16(&bytes[body]);
      channels = le16(&bytes[body + 2]);
      rate = static_cast<int>(le32(&bytes[body + 4]));
      bits = le16(&bytes[body + 14]);
      // WAVE_FORMAT_EXTENSIBLE names the format in its sub-format's first two bytes.
      if (format == 0xfffe && body + 26 <= bytes.size()) format = le16(&bytes[body + 24]);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      dataStart = body;
      // A writer that stopped before finishing its header leaves the size unknown.
      dataSize = std::min<std::size_t>(size, bytes.size() - body);
      break;
    }
    // Chunks are padded to an even length: a body of 5 bytes moves the walk on by 6.
    at = body + size + (size & 1);
  }
  const bool s16 = format == 1 && bits == 16;
  const bool f32 = format == 3 && bits == 32;
  if (!dataStart || channels <= 0 || rate <= 0 || (!s16 && !f32)) return std::nullopt;
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  const std::size_t frames = dataSize / frameBytes;
  const auto first = static_cast<std::size_t>(std::max(0.0, from) * rate);
  // The end is limited to the frames present while still a double, so the huge default end is
  // never converted to an integer.
  const auto last = static_cast<std::size_t>(std::min(static_cast<double>(frames), to * rate));
  if (first >= last) return std::nullopt;
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t frame = first; frame < last; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      const unsigned char* sample = &bytes[dataStart + frame * frameBytes + channel * (bits / 8)];
      double value = 0;
      if (s16) {
        // Scales to -1 up to just below 1: 16384 becomes 0.5, and a constant 0.5 reads about -6
        // dB.
        value = static_cast<std::int16_t>(le16(sample)) / 32768.0;
      } else {
        float f = 0;
        std::uint32_t raw = le32(sample);
        std::memcpy(&f, &raw, sizeof f);
        value = f;
      }
      sum += value * value;
      ++count;
    }
  }
  const double rms = std::sqrt(sum / static_cast<double>(count));
  return rms > 0 ? 20 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}
