/*
 * Measures the horizontal extent of near-white pixels in the lower half of the bitmap and names
 * the line from that share of the width. The drawing context points into the pixel vector, which
 * therefore keeps its size for the object's lifetime.
 */
#include "tests/support/SubtitlePicture.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kGrey = 0x808080;

bool white(std::uint32_t pixel) {
  const int blue = pixel & 0xff;
  const int green = (pixel >> 8) & 0xff;
  const int red = (pixel >> 16) & 0xff;
  // The darkest channel decides, so saturated colours and the grey fill (128) don't count.
  return std::min({red, green, blue}) >= 200;
}
}  // namespace

SubtitlePicture::SubtitlePicture(int width, int height)
    : pixels_(static_cast<std::size_t>(width) * height, kGrey) {
  context_ = CGBitmapContext{reinterpret_cast<std::uint8_t*>(pixels_.data()), width, height,
                             static_cast<std::size_t>(width) * 4};
}

void SubtitlePicture::clear() {
  std::fill(pixels_.begin(), pixels_.end(), kGrey);
}

double SubtitlePicture::textWidth() const {
  int left = context_.width;
  int right = -1;
  for (int y = context_.height / 2; y < context_.height; ++y) {
    const std::uint32_t* row = context_.row(y);
    for (int x = 0; x < context_.width; ++x) {
      if (!white(row[x])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // White from column 40 to 279 of 320 gives 240 / 320 = 0.75, an English line.
  return right < left ? 0 : static_cast<double>(right - left + 1) / context_.width;
}

std::string SubtitlePicture::line() const {
  const double width = textWidth();
  if (width == 0) return "none";
  if (width >= 0.4) return "english";
  if (width <= 0.2) return "french";
  return "unclear";
}
