/*
 * Renders small layer trees into a pixel buffer in memory and reads single pixels back to check
 * painting order, nested coordinates, hiding, clipping and the skipping of covered layers. Each
 * test builds a tree, renders its root once, then samples pixels near the edges that matter. Where
 * pixels cannot tell whether a covered layer was drawn, layers that count their own drawing are
 * used instead.
 */
#include "platform/UIKit/CARenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/UIKit/CALayer.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kBlue = 0x0000ff;

struct Screen {
  // The buffer starts in a colour that no test expects, so a black pixel afterwards was written by
  // the renderer and not merely left alone.
  explicit Screen(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0x123456) {
    // The context points into the vector's memory without owning it, so pixels must not be
    // reallocated while the context is in use. Rows follow each other without padding, at four
    // bytes a pixel.
    context = CGBitmapContext{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h,
                              static_cast<std::size_t>(w) * 4};
  }
  std::uint32_t at(int x, int y) const {
    // Rows are stored one after another: on a screen 100 wide, (12, 12) is element 12 * 100 + 12 =
    // 1212. The top byte is masked off, so the tests compare colour only.
    return pixels[static_cast<std::size_t>(y) * context.width + x] & 0xffffff;
  }
  std::vector<std::uint32_t> pixels;
  CGBitmapContext context;
};

std::shared_ptr<CALayer> coloured(CGRect frame, UIColor color) {
  auto layer = std::make_shared<CALayer>();
  layer->setFrame(frame);
  layer->setBackgroundColor(color);
  return layer;
}

// Counts its drawings, as a player layer that renders a picture would cost.
class CountingLayer : public CALayer {
 public:
  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override {
    ++draws;
    CALayer::drawInContext(context, rect);
  }
  // Mutable because drawInContext is const and still has to count.
  mutable int draws = 0;
};

TEST(CARenderer, LaterLayersCoverEarlierOnesAtTheirPlaces) {
  Screen screen(100, 60);
  auto root = coloured(CGRectMake(0, 0, 100, 60), UIColor::whiteColor());
  auto first = coloured(CGRectMake(10, 10, 20, 20), UIColor{1, 0, 0, 1});
  // This spans x 20 to 39 and y 15 to 34, while first spans 10 to 29 both ways, so (25, 20) lies
  // in both. (39, 34) is the last pixel inside this layer and (40, 35) is just past its corner.
  auto second = coloured(CGRectMake(20, 15, 20, 20), UIColor{0, 0, 1, 1});
  root->addSublayer(first);
  root->addSublayer(second);
  // A sublayer's frame is in its superlayer's coordinates.
  auto inner = coloured(CGRectMake(5, 5, 2, 2), UIColor::blackColor());
  first->addSublayer(inner);
  CARenderer::render(*root, screen.context);
  EXPECT_EQ(screen.at(0, 0), kWhite);
  EXPECT_EQ(screen.at(12, 12), kRed);
  EXPECT_EQ(screen.at(25, 20), kBlue);  // where both are, the later one shows
  EXPECT_EQ(screen.at(39, 34), kBlue);
  EXPECT_EQ(screen.at(40, 35), kWhite);
  EXPECT_EQ(screen.at(15, 15), kBlack);  // inner at (10+5, 10+5)
  EXPECT_EQ(screen.at(17, 17), kRed);
}

TEST(CARenderer, HiddenLayersAndTheirSublayersAreNotDrawnAndUncoveredPixelsAreBlack) {
  Screen screen(40, 40);
  auto root = std::make_shared<CALayer>();  // no background
  root->setFrame(CGRectMake(0, 0, 40, 40));
  auto hidden = coloured(CGRectMake(0, 0, 40, 40), UIColor{1, 0, 0, 1});
  // This sublayer is not hidden itself; (5, 5) would be blue if hiding did not pass down to it.
  hidden->addSublayer(coloured(CGRectMake(0, 0, 10, 10), UIColor{0, 0, 1, 1}));
  hidden->setHidden(true);
  root->addSublayer(hidden);
  // White with zero alpha: if alpha were ignored, (35, 35) would be white.
  root->addSublayer(coloured(CGRectMake(30, 30, 10, 10), UIColor{1, 1, 1, 0}));  // clear
  CARenderer::render(*root, screen.context);
  EXPECT_EQ(screen.at(5, 5), kBlack);
  EXPECT_EQ(screen.at(35, 35), kBlack);
}

TEST(CARenderer, LayersReachingPastTheContextAreClipped) {
  Screen screen(30, 20);
  auto root = coloured(CGRectMake(0, 0, 30, 20), UIColor::whiteColor());
  // From -10 with a size of 20 this reaches pixel 9, so (9, 9) is red and (10, 10) is already
  // white.
  root->addSublayer(coloured(CGRectMake(-10, -10, 20, 20), UIColor{1, 0, 0, 1}));
  root->addSublayer(coloured(CGRectMake(25, 15, 100, 100), UIColor{0, 0, 1, 1}));
  CARenderer::render(*root, screen.context);
  EXPECT_EQ(screen.at(0, 0), kRed);
  EXPECT_EQ(screen.at(9, 9), kRed);
  EXPECT_EQ(screen.at(10, 10), kWhite);
  EXPECT_EQ(screen.at(29, 19), kBlue);
}

TEST(CARenderer, WhatAnOpaqueLayerCoversEntirelyIsNotDrawn) {
  Screen screen(30, 20);
  auto root = std::make_shared<CountingLayer>();
  root->setFrame(CGRectMake(0, 0, 30, 20));
  root->setBackgroundColor(UIColor::whiteColor());
  auto below = std::make_shared<CountingLayer>();
  below->setFrame(CGRectMake(0, 0, 30, 20));
  below->setBackgroundColor(UIColor{1, 0, 0, 1});
  root->addSublayer(below);
  auto cover = std::make_shared<CountingLayer>();  // as a fullscreen player over the screen
  // This spans x -5 to 34 and y -5 to 24, which takes in the whole 30 by 20 context although the
  // frames are not equal.
  cover->setFrame(CGRectMake(-5, -5, 40, 30));
  cover->setBackgroundColor(UIColor{0, 0, 1, 1});
  root->addSublayer(cover);
  auto above = std::make_shared<CountingLayer>();
  above->setFrame(CGRectMake(0, 0, 5, 5));
  above->setBackgroundColor(UIColor{1, 1, 1, 1});
  root->addSublayer(above);
  CARenderer::render(*root, screen.context);
  // The root is skipped even though it is the parent of the layers that are drawn: covering a
  // layer's own picture does not stop the walk through its sublayers.
  EXPECT_EQ(root->draws, 0);
  EXPECT_EQ(below->draws, 0);
  EXPECT_EQ(cover->draws, 1);
  EXPECT_EQ(above->draws, 1);
  EXPECT_EQ(screen.at(10, 10), kBlue);
  EXPECT_EQ(screen.at(1, 1), kWhite);
}

}  // namespace
