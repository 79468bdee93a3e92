#include "platform/CoreImage/CIFilter.h"

#include <gtest/gtest.h>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIContext.h"
#include "tests/support/TestImages.h"

namespace {

std::vector<int> firstPixel(const CIImage& image) {
  const auto* p = image.bitmap().at(0, 0);
  return {p[0], p[1], p[2]};
}

TEST(CIFilterTest, NamedFiltersTransformPixels) {
  struct Case {
    std::string name;
    std::vector<int> pixel;  // the output for an input of (100, 150, 200)
  } cases[] = {
      {"CIColorInvert", {155, 105, 55}},      {"CIPhotoEffectMono", {143, 143, 143}},
      {"CIPhotoEffectNoir", {150, 150, 150}}, {"CISepiaTone", {192, 171, 134}},
      {"CIGaussianBlur", {100, 150, 200}},  // a flat image stays flat
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto filter = CIFilter::filterWithName(c.name);
    ASSERT_TRUE(filter);
    EXPECT_FALSE(filter->outputImage());
    filter->setValue(CIImage::imageWithBitmap(solidBitmap(4, 3, 100, 150, 200)), kCIInputImageKey);
    auto output = filter->outputImage();
    ASSERT_TRUE(output);
    EXPECT_TRUE(CGRectEqualToRect(output->extent(), CGRectMake(0, 0, 4, 3)));
    EXPECT_EQ(firstPixel(*output), c.pixel);
  }
  EXPECT_FALSE(CIFilter::filterWithName("CINoSuchFilter"));
  EXPECT_FALSE(CIFilter::filterWithName(""));
}

TEST(CIFilterTest, BlurSpreadsAnEdgeAndReadsClampedPixels) {
  CGBitmap bitmap = solidBitmap(8, 1, 0, 0, 0);
  for (int x = 4; x < 8; ++x) bitmap.at(x, 0)[0] = 255;
  auto blur = CIFilter::filterWithName("CIGaussianBlur");
  blur->setValue(1.0, kCIInputRadiusKey);
  blur->setValue(CIImage::imageWithBitmap(bitmap)->imageByClampingToExtent(), kCIInputImageKey);
  auto output = blur->outputImage();
  const auto& pixels = output->bitmap();
  EXPECT_EQ(pixels.at(0, 0)[0], 0);    // the clamped edge is still black
  EXPECT_EQ(pixels.at(7, 0)[0], 255);  // and still red
  EXPECT_GT(pixels.at(3, 0)[0], 0);
  EXPECT_LT(pixels.at(4, 0)[0], 255);
}

TEST(CIFilterTest, VideoCompositionHandlerFiltersEachFrame) {
  auto filter = CIFilter::filterWithName("CIColorInvert");
  AVVideoComposition composition(
      [filter](AVAsynchronousCIImageFilteringRequest& request) {
        auto source = request.sourceImage();
        filter->setValue(source->imageByClampingToExtent(), kCIInputImageKey);
        request.finishWithImage(filter->outputImage()->imageByCroppingToRect(source->extent()),
                                nullptr);
      },
      CGSizeMake(2, 2), CMTimeMake(1, 30));
  auto request = composition.filterFrame(CIImage::imageWithBitmap(solidBitmap(2, 2, 10, 20, 30)),
                                         CMTimeMake(1, 30));
  ASSERT_TRUE(request.isFinished());
  ASSERT_TRUE(request.outputImage());
  auto rendered = CIContext().render(*request.outputImage());
  ASSERT_TRUE(rendered);
  EXPECT_EQ(*rendered, solidBitmap(2, 2, 245, 235, 225));
}

}  // namespace
