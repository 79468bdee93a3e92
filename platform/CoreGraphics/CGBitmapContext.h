#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/CoreGraphics/CGGeometry.h"

// A drawing destination in memory that someone else owns: 32 bits a pixel, bytes blue,
// green, red, unused (the order of a 24-bit X11 visual on a little-endian machine), rows
// top to bottom `bytesPerRow` apart. Drawing is clipped to the context.
struct CGBitmapContext {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;

  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * bytesPerRow);
  }
  static std::uint32_t pixel(double red, double green, double blue) {
    auto byte = [](double c) {
      return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    return byte(blue) | byte(green) << 8 | byte(red) << 16;
  }
  // The pixels `rect` covers inside the context (rounded to whole pixels), as x0, y0, x1, y1.
  struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
  };
  PixelBox clip(const CGRect& rect) const {
    auto at = [](double v) { return static_cast<int>(std::lround(v)); };
    PixelBox box{at(rect.origin.x), at(rect.origin.y), at(rect.origin.x + rect.size.width),
                 at(rect.origin.y + rect.size.height)};
    box.x0 = std::clamp(box.x0, 0, width);
    box.x1 = std::clamp(box.x1, 0, width);
    box.y0 = std::clamp(box.y0, 0, height);
    box.y1 = std::clamp(box.y1, 0, height);
    return box;
  }
  void fill(const CGRect& rect, std::uint32_t value) const {
    const PixelBox box = clip(rect);
    if (box.empty()) return;
    for (int y = box.y0; y < box.y1; ++y) std::fill(row(y) + box.x0, row(y) + box.x1, value);
  }
};
