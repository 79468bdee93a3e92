#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/CARenderer.h"
#include "platform/UIKit/UIImageView.h"
#include "platform/UIKit/UILabel.h"

// What the screen's elements look like once rendered: pixels of a bitmap checked one by one.
namespace {

struct RGB {
  int r, g, b;
};

struct Screen {
  Screen(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0x123456) {
    context = CGBitmapContext{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h,
                              static_cast<std::size_t>(w) * 4};
  }
  RGB at(int x, int y) const {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * context.width + x];
    return RGB{int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
  }
  std::vector<std::uint32_t> pixels;
  CGBitmapContext context;
};

::testing::AssertionResult near(const RGB& actual, const RGB& expected, int tolerance = 3) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b
                                       << ") is not (" << expected.r << ", " << expected.g << ", "
                                       << expected.b << ")";
}

constexpr RGB kWhite{255, 255, 255};
constexpr RGB kRed{255, 0, 0};
constexpr RGB kBlue{0, 0, 255};
constexpr RGB kGreen{0, 255, 0};
constexpr RGB kBlack{0, 0, 0};
constexpr UIColor kRedColor{1, 0, 0, 1};
constexpr UIColor kBlueColor{0, 0, 1, 1};
constexpr UIColor kGreenColor{0, 1, 0, 1};

std::shared_ptr<CALayer> box(CGRect frame, UIColor color) {
  auto layer = std::make_shared<CALayer>();
  layer->setFrame(frame);
  layer->setBackgroundColor(color);
  return layer;
}

std::shared_ptr<CALayer> whiteRoot(int w, int h) {
  return box(CGRectMake(0, 0, w, h), UIColor::whiteColor());
}

TEST(LayerDrawing, ABoxShowsItsColourInsideItsBorderAndTheBorderAtItsEdge) {
  Screen screen(60, 50);
  auto root = whiteRoot(60, 50);
  auto framed = box(CGRectMake(10, 10, 40, 30), kRedColor);
  framed->setBorderWidth(4);
  framed->setBorderColor(kBlueColor);
  root->addSublayer(framed);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(30, 25), kRed));
  EXPECT_TRUE(near(screen.at(14, 25), kRed));   // just inside the border
  EXPECT_TRUE(near(screen.at(11, 25), kBlue));  // the border, inside the frame
  EXPECT_TRUE(near(screen.at(48, 38), kBlue));
  EXPECT_TRUE(near(screen.at(30, 10), kBlue));
  EXPECT_TRUE(near(screen.at(9, 25), kWhite));  // outside the frame
  EXPECT_TRUE(near(screen.at(50, 25), kWhite));
}

TEST(LayerDrawing, ABackgroundWithAlphaBlendsAndRoundedCornersShowWhatIsBelow) {
  Screen screen(60, 60);
  auto root = whiteRoot(60, 60);
  root->addSublayer(box(CGRectMake(0, 0, 30, 30), UIColor{1, 0, 0, 0.5}));
  auto rounded = box(CGRectMake(30, 30, 30, 30), kBlueColor);
  rounded->setCornerRadius(12);
  root->addSublayer(rounded);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(15, 15), RGB{255, 128, 128}));
  EXPECT_TRUE(near(screen.at(45, 45), kBlue));
  EXPECT_TRUE(near(screen.at(31, 31), kWhite));  // cut off by the rounded corner
  EXPECT_TRUE(near(screen.at(58, 58), kWhite));
  EXPECT_TRUE(near(screen.at(45, 31), kBlue));  // an edge between corners
}

TEST(LayerDrawing, SiblingsAreDrawnByZPositionThenByTheirOrder) {
  Screen screen(40, 20);
  auto root = whiteRoot(40, 20);
  auto first = box(CGRectMake(0, 0, 30, 20), kRedColor);
  auto second = box(CGRectMake(10, 0, 30, 20), kBlueColor);
  root->addSublayer(first);
  root->addSublayer(second);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(20, 10), kBlue));  // the later one above
  first->setZPosition(1);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(20, 10), kRed));  // raised above its later sibling
  EXPECT_TRUE(near(screen.at(35, 10), kBlue));
  second->setZPosition(2);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(20, 10), kBlue));
}

TEST(LayerDrawing, AHiddenLayerHidesItsSublayersAndShowsAgain) {
  Screen screen(40, 40);
  auto root = whiteRoot(40, 40);
  auto parent = box(CGRectMake(0, 0, 20, 20), kRedColor);
  parent->addSublayer(box(CGRectMake(20, 20, 10, 10), kBlueColor));  // outside the parent
  root->addSublayer(parent);
  parent->setHidden(true);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(5, 5), kWhite));
  EXPECT_TRUE(near(screen.at(25, 25), kWhite));
  parent->setHidden(false);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(5, 5), kRed));
  EXPECT_TRUE(near(screen.at(25, 25), kBlue));
}

TEST(LayerDrawing, OpacityAppliesToTheLayerWithItsSublayersAsOnePicture) {
  Screen screen(60, 30);
  auto root = whiteRoot(60, 30);
  auto group = box(CGRectMake(0, 0, 40, 30), kRedColor);
  // A blue sublayer over the red: at half opacity the group shows half blue over white, not
  // blue over half-red (which each layer blended on its own would give).
  group->addSublayer(box(CGRectMake(20, 0, 30, 30), kBlueColor));
  group->setOpacity(0.5);
  root->addSublayer(group);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(10, 15), RGB{255, 128, 128}));
  EXPECT_TRUE(near(screen.at(30, 15), RGB{128, 128, 255}));
  EXPECT_TRUE(near(screen.at(45, 15), RGB{128, 128, 255}));  // past the group's own frame
  EXPECT_TRUE(near(screen.at(55, 15), kWhite));
  group->setOpacity(0);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(30, 15), kWhite));
}

TEST(LayerDrawing, MasksToBoundsClipsTheSublayersToTheLayer) {
  Screen screen(60, 40);
  auto root = whiteRoot(60, 40);
  auto parent = box(CGRectMake(10, 10, 20, 20), kRedColor);
  auto child = box(CGRectMake(10, 10, 30, 30), kBlueColor);  // reaches past the parent
  auto grandchild = box(CGRectMake(15, 5, 20, 5), kGreenColor);
  child->addSublayer(grandchild);
  parent->addSublayer(child);
  root->addSublayer(parent);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(35, 35), kBlue));
  EXPECT_TRUE(near(screen.at(40, 27), kGreen));
  parent->setMasksToBounds(true);
  CARenderer::render(*root, screen.context);
  EXPECT_TRUE(near(screen.at(25, 25), kBlue));  // inside the parent
  EXPECT_TRUE(near(screen.at(15, 15), kRed));
  EXPECT_TRUE(near(screen.at(35, 35), kWhite));  // cut off
  EXPECT_TRUE(near(screen.at(40, 27), kWhite));  // the grandchild too
}

// An image of 40 x 20 pixels: its left 10 columns red, the rest blue.
std::shared_ptr<UIImage> redThenBlue() {
  CGBitmap bitmap = CGBitmap::make(40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* p = bitmap.at(x, y);
      p[0] = x < 10 ? 255 : 0;
      p[2] = x < 10 ? 0 : 255;
    }
  }
  return std::make_shared<UIImage>(std::move(bitmap));
}

TEST(LayerDrawing, AnImageFillsItsFrameAsTheContentModeSays) {
  struct Case {
    UIViewContentMode mode;
    RGB topLeft;      // (12, 13): above the picture when it fits whole
    RGB leftMiddle;   // (15, 30): the red columns unless cropped away
    RGB rightMiddle;  // (45, 30)
  };
  const Case cases[] = {
      // Stretched to 40 x 40: the red columns become x 0 to 10 of the frame, full height.
      {UIViewContentMode::ScaleToFill, kRed, kRed, kBlue},
      // Fitted whole at scale 1, centred: rows 10 to 30 of the frame; above them the
      // view's green background.
      {UIViewContentMode::ScaleAspectFit, kGreen, kRed, kBlue},
      // Filled at scale 2 and cropped to the middle: the red columns are cut away.
      {UIViewContentMode::ScaleAspectFill, kBlue, kBlue, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Screen screen(60, 60);
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 60, 60));
    root->setBackgroundColor(UIColor::whiteColor());
    auto view = std::make_shared<UIImageView>(CGRectMake(10, 10, 40, 40));
    view->setBackgroundColor(kGreenColor);
    view->setImage(redThenBlue());
    view->setContentMode(c.mode);
    root->addSubview(view);
    CARenderer::render(*root->layer(), screen.context);
    EXPECT_TRUE(near(screen.at(12, 13), c.topLeft, 8));
    EXPECT_TRUE(near(screen.at(15, 30), c.leftMiddle, 8));
    EXPECT_TRUE(near(screen.at(45, 30), c.rightMiddle, 8));
    EXPECT_TRUE(near(screen.at(5, 30), kWhite));  // outside the frame
    EXPECT_TRUE(near(screen.at(55, 30), kWhite));
  }
}

// The box around the pixels that are not the background's white, or an empty one.
CGBitmapContext::PixelBox ink(const Screen& screen) {
  CGBitmapContext::PixelBox box{screen.context.width, screen.context.height, 0, 0};
  for (int y = 0; y < screen.context.height; ++y) {
    for (int x = 0; x < screen.context.width; ++x) {
      const RGB p = screen.at(x, y);
      if (p.r + p.g + p.b > 3 * 200) continue;
      box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
    }
  }
  return box;
}

Screen drawLabel(CGRect frame, const std::string& text, int lines, CGFloat fontSize = 20) {
  Screen screen(300, 200);
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 200));
  root->setBackgroundColor(UIColor::whiteColor());
  auto label = std::make_shared<UILabel>(frame);
  label->setText(text);
  label->setFont(UIFont::systemFontOfSize(fontSize, UIFontWeight::Bold));
  label->setNumberOfLines(lines);
  root->addSubview(label);
  CARenderer::render(*root->layer(), screen.context);
  return screen;
}

TEST(LayerDrawing, ALabelsTextIsDrawnInsideItsFrameAndWrapsAtItsWidth) {
  const std::string text = "Kavri draws this text on more than one line";
  // One line, wide enough: ink in one band of about the font's height.
  const auto wide = ink(drawLabel(CGRectMake(10, 20, 280, 40), "Kavri 4217", 1));
  ASSERT_FALSE(wide.empty());
  EXPECT_GE(wide.x0, 10);
  EXPECT_LE(wide.x1, 290);
  EXPECT_LT(wide.y1 - wide.y0, 30);
  EXPECT_GT(wide.x1 - wide.x0, 60);
  // Narrow and with lines to spare: wrapped into several lines, never past its width.
  const auto wrapped = ink(drawLabel(CGRectMake(20, 10, 120, 180), text, 0));
  ASSERT_FALSE(wrapped.empty());
  EXPECT_GE(wrapped.x0, 20);
  EXPECT_LE(wrapped.x1, 140);
  EXPECT_GT(wrapped.y1 - wrapped.y0, 60);  // three lines or more
  // The same text on one line ends in an ellipsis inside the frame.
  const auto cut = ink(drawLabel(CGRectMake(20, 10, 120, 180), text, 1));
  ASSERT_FALSE(cut.empty());
  EXPECT_LE(cut.x1, 140);
  EXPECT_LT(cut.y1 - cut.y0, 30);
  // Two lines at most.
  const auto two = ink(drawLabel(CGRectMake(20, 10, 120, 180), text, 2));
  EXPECT_GT(two.y1 - two.y0, 30);
  EXPECT_LT(two.y1 - two.y0, wrapped.y1 - wrapped.y0);
}

TEST(LayerDrawing, TextInOtherScriptsIsDrawn) {
  for (const std::string text : {"Café crème à l'été", "Ωμέγα Привет", "שלום"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ink(drawLabel(CGRectMake(10, 10, 280, 60), text, 1)).empty());
  }
  // Bytes that are not UTF-8 are drawn as replacement characters rather than refused.
  EXPECT_FALSE(ink(drawLabel(CGRectMake(10, 10, 280, 60), "\xff\xfe bad", 1)).empty());
}

TEST(LayerDrawing, ALabelLaysItsTextOutAgainOnlyWhenSomethingOfItChanged) {
  Screen screen(200, 60);
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 60));
  label->setText("KAVRI");
  CARenderer::render(*label->layer(), screen.context);
  CARenderer::render(*label->layer(), screen.context);
  EXPECT_EQ(label->labelLayer()->layoutCount(), 1);
  label->setText("KAVRI");  // the same text
  label->setTextColor(UIColor::blackColor());
  CARenderer::render(*label->layer(), screen.context);
  EXPECT_EQ(label->labelLayer()->layoutCount(), 1);
  label->setText("4217");
  CARenderer::render(*label->layer(), screen.context);
  EXPECT_EQ(label->labelLayer()->layoutCount(), 2);
  label->setFrame(CGRectMake(0, 0, 100, 60));
  CARenderer::render(*label->layer(), screen.context);
  EXPECT_EQ(label->labelLayer()->layoutCount(), 3);
}

// Counts its drawings.
class CountingLayer : public CALayer {
 public:
  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override {
    ++draws;
    CALayer::drawInContext(context, rect);
  }
  mutable int draws = 0;
};

TEST(LayerDrawing, ARendererKeptBetweenRenderingsDrawsOnlyWhereSomethingChanged) {
  Screen screen(100, 100);
  auto root = whiteRoot(100, 100);
  auto still = std::make_shared<CountingLayer>();
  still->setFrame(CGRectMake(0, 0, 40, 40));
  still->setBackgroundColor(kRedColor);
  auto label = std::make_shared<UILabel>(CGRectMake(50, 50, 40, 20));
  label->setText("1");
  root->addSublayer(still);
  root->addSublayer(label->layer());
  CARenderer renderer;
  auto drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_EQ(drawn.x1 - drawn.x0, 100);  // all of it, the first time
  EXPECT_EQ(still->draws, 1);
  drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_TRUE(drawn.empty());  // nothing changed
  EXPECT_EQ(still->draws, 1);
  label->setText("2");
  drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_EQ(drawn.x0, 50);
  EXPECT_EQ(drawn.y0, 50);
  EXPECT_EQ(drawn.x1, 90);
  EXPECT_EQ(drawn.y1, 70);
  EXPECT_EQ(still->draws, 1);  // the rest was not drawn again
  // A layer that moves: both places are drawn; one that goes: its place.
  label->setFrame(CGRectMake(0, 80, 40, 20));
  drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_EQ(drawn.x0, 0);
  EXPECT_EQ(drawn.y0, 50);
  EXPECT_EQ(still->draws, 1);
  still->removeFromSuperlayer();
  drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_EQ(drawn.y1, 40);
  EXPECT_TRUE(near(screen.at(20, 20), kWhite));
  // The result is what a full rendering draws.
  Screen full(100, 100);
  CARenderer::render(*root, full.context);
  EXPECT_EQ(screen.pixels, full.pixels);
}

}  // namespace

namespace {

// Stands in for a player's layer: its picture changes by itself while `live`.
class LiveLayer : public CALayer {
 public:
  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override {
    ++draws;
    CALayer::drawInContext(context, rect);
  }
  bool hasLiveContent() const override { return live; }
  mutable int draws = 0;
  bool live = true;
};

TEST(LayerDrawing, ALayerWithLiveContentIsDrawnAgainWhileItChangesByItself) {
  Screen screen(100, 100);
  auto root = whiteRoot(100, 100);
  auto video = std::make_shared<LiveLayer>();
  video->setFrame(CGRectMake(10, 10, 50, 50));
  video->setBackgroundColor(kBlueColor);
  auto over = box(CGRectMake(20, 20, 10, 10), kRedColor);
  root->addSublayer(video);
  root->addSublayer(over);
  CARenderer renderer;
  renderer.renderChanges(*root, screen.context);
  auto drawn = renderer.renderChanges(*root, screen.context);
  EXPECT_EQ(video->draws, 2);
  EXPECT_EQ(drawn.x0, 10);
  EXPECT_EQ(drawn.x1, 60);
  EXPECT_TRUE(near(screen.at(25, 25), kRed));  // what is over the picture is drawn again too
  video->live = false;  // a paused picture
  EXPECT_TRUE(renderer.renderChanges(*root, screen.context).empty());
  EXPECT_EQ(video->draws, 2);
}

}  // namespace
