#include "platform/AVKit/AVPlaybackControlsDrawing.h"

#include <gtest/gtest.h>

#include <vector>

// The controls' text is the screen's text drawing: inside its rect, on one line, aligned.
namespace {

struct Ink {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};

Ink drawText(const std::string& text, AVPlaybackControlsDrawing::Align align) {
  std::vector<std::uint32_t> pixels(400 * 100, 0);
  CGBitmapContext context{reinterpret_cast<std::uint8_t*>(pixels.data()), 400, 100, 400 * 4};
  AVPlaybackControlsDrawing::text(context, text, CGRectMake(50, 20, 300, 60), 32, true,
                                  UIColor::whiteColor(), align);
  Ink ink;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 400; ++x) {
      if ((pixels[static_cast<std::size_t>(y) * 400 + x] & 0xff) < 128) continue;
      ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x + 1), ink.y1 = std::max(ink.y1, y + 1);
    }
  }
  return ink;
}

TEST(AVPlaybackControlsDrawing, TextIsDrawnOnOneLineInsideItsRectAsAligned) {
  using Align = AVPlaybackControlsDrawing::Align;
  const Ink left = drawText("12:34", Align::Left);
  const Ink right = drawText("12:34", Align::Right);
  const Ink centred = drawText("12:34", Align::Center);
  ASSERT_FALSE(left.empty());
  EXPECT_GE(left.x0, 50);
  EXPECT_LT(left.x0, 60);
  EXPECT_GT(right.x1, 340);
  EXPECT_LE(right.x1, 350);
  EXPECT_NEAR((centred.x0 + centred.x1) / 2.0, 200, 6);
  for (const Ink& ink : {left, right, centred}) {
    EXPECT_GE(ink.y0, 20);
    EXPECT_LE(ink.y1, 80);
    EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 50, 8);  // centred vertically
  }
  // Too long for the rect: cut, never past it.
  const Ink cut = drawText(std::string(80, 'W'), Align::Left);
  EXPECT_LE(cut.x1, 350);
  EXPECT_LT(cut.y1 - cut.y0, 40);
}

// The play triangle stands on its rect's left edge and narrows to its tip at the middle of
// the right edge; nothing is drawn outside it, and its colour blends by its alpha.
TEST(AVPlaybackControlsDrawing, TheTriangleNarrowsFromItsLeftEdgeToItsTipAndBlends) {
  std::vector<std::uint32_t> pixels(100 * 100, 0);
  CGBitmapContext context{reinterpret_cast<std::uint8_t*>(pixels.data()), 100, 100, 100 * 4};
  AVPlaybackControlsDrawing::triangle(context, CGRectMake(20, 10, 40, 80), UIColor{1, 1, 1, 0.5});
  const auto blue = [&](int x, int y) {
    return static_cast<int>(pixels[static_cast<std::size_t>(y) * 100 + x] & 0xff);
  };
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{21, 12, true}, Case{21, 87, true}, Case{21, 50, true},
                        Case{57, 50, true}, Case{57, 20, false}, Case{40, 15, false},
                        Case{15, 50, false}, Case{62, 50, false}, Case{21, 5, false}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    if (c.inside) {
      EXPECT_NEAR(blue(c.x, c.y), 128, 2);  // half of white over black
    } else {
      EXPECT_EQ(blue(c.x, c.y), 0);
    }
  }
}

}  // namespace
