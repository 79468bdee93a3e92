#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CoreGraphics/CGBitmapContext.h"

// Reads which subtitle line a picture shows: the picture is drawn into a bitmap the reader
// owns, and the line is found by the white of subtitle text in the lower half of a dark
// picture (SubtitleLinesMedia). Lines are told apart by how wide they are drawn.
class SubtitlePicture {
 public:
  SubtitlePicture(int width, int height);
  SubtitlePicture(const SubtitlePicture&) = delete;
  SubtitlePicture& operator=(const SubtitlePicture&) = delete;

  const CGBitmapContext& context() const { return context_; }
  // Paints the whole bitmap grey, so that a drawing that did not happen shows.
  void clear();
  // The share of the width between the leftmost and the rightmost white pixel of the lower
  // half, 0 when there is none.
  double textWidth() const;
  // "english" for a line that spans most of the width, "french" for a short one, "none"
  // without text, "unclear" for anything between.
  std::string line() const;

 private:
  std::vector<std::uint32_t> pixels_;
  CGBitmapContext context_;
};
