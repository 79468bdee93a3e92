#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture ready to be put on the screen: 32 bits a pixel, alpha in the top byte and red,
// green, blue premultiplied by it below (so, in memory on a little-endian machine: blue,
// green, red, alpha), rows top to bottom without padding. `opaque` when every alpha is 255.
struct CGImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool opaque = false;

  static CGImage make(int width, int height) {
    return CGImage{width, height,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0), false};
  }
  bool empty() const { return width <= 0 || height <= 0; }
};
