#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An image in memory: 8-bit red, green, blue per pixel, rows top to bottom without padding.
struct CGBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  static CGBitmap make(int width, int height) {
    return CGBitmap{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  }
  std::uint8_t* at(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  const std::uint8_t* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  bool operator==(const CGBitmap&) const = default;
};
