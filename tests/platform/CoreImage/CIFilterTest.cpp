/*
 * Runs filters on small solid or two-colour bitmaps and compares the resulting pixels, extents and
 * filter records with known values. Images flow from a bitmap through an optional clamp into a
 * filter's input key, out through outputImage, and are then cropped back to the source's extent.
 * The video composition tests wrap that same path in a handler that receives a request per frame
 * and answers it. Filters are shared objects whose input is overwritten on each use, so the input
 * has to be set before the output is read.
 */
#include "platform/CoreImage/CIFilter.h"

#include <gtest/gtest.h>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIContext.h"
#include "tests/support/TestImages.h"

namespace {

// Reads only the three colour channels at (0, 0), which is enough for the flat images it is used
// on, where one pixel stands for the rest.
std::vector<int> firstPixel(const CIImage& image) {
  const auto* p = image.bitmap().at(0, 0);
  return {p[0], p[1], p[2]};
}

TEST(CIFilterTest, NamedFiltersTransformPixels) {
  // Inversion is easy to check by hand: 255 - 100 = 155, 255 - 150 = 105 and 255 - 200 = 55. The
  // two monochrome effects must give three equal channels.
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
    // A filter that has no input image yet yields a null output rather than an empty image.
    EXPECT_FALSE(filter->outputImage());
    filter->setValue(CIImage::imageWithBitmap(solidBitmap(4, 3, 100, 150, 200)), kCIInputImageKey);
    auto output = filter->outputImage();
    ASSERT_TRUE(output);
    // Size is checked apart from colour, so a blur that grew the image beyond 4 by 3 would fail
    // here.
    EXPECT_TRUE(CGRectEqualToRect(output->extent(), CGRectMake(0, 0, 4, 3)));
    EXPECT_EQ(firstPixel(*output), c.pixel);
  }
  EXPECT_FALSE(CIFilter::filterWithName("CINoSuchFilter"));
  EXPECT_FALSE(CIFilter::filterWithName(""));
}

TEST(CIFilterTest, BlurSpreadsAnEdgeAndReadsClampedPixels) {
  CGBitmap bitmap = solidBitmap(8, 1, 0, 0, 0);
  // The row is black for x = 0 to 3 and red for x = 4 to 7, which puts the edge between pixels 3
  // and 4.
  for (int x = 4; x < 8; ++x) bitmap.at(x, 0)[0] = 255;
  auto blur = CIFilter::filterWithName("CIGaussianBlur");
  // A small radius keeps the blur close to the edge, so the outermost pixels can still be expected
  // to hold their exact values.
  blur->setValue(1.0, kCIInputRadiusKey);
  // Clamping repeats the border pixels outwards. Without it the blur would mix in the emptiness
  // beyond the row and pixel 7 would drop below 255.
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
        // The clamped input reaches past the source, so the output is cropped back to the frame's
        // own extent before it is handed over.
        request.finishWithImage(filter->outputImage()->imageByCroppingToRect(source->extent()),
                                nullptr);
      },
      CGSizeMake(2, 2), CMTimeMake(1, 30));
  auto request = composition.filterFrame(CIImage::imageWithBitmap(solidBitmap(2, 2, 10, 20, 30)),
                                         CMTimeMake(1, 30));
  // The handler answers within filterFrame, so the request is already finished when it is
  // returned.
  ASSERT_TRUE(request.isFinished());
  ASSERT_TRUE(request.outputImage());
  auto rendered = CIContext().render(*request.outputImage());
  ASSERT_TRUE(rendered);
  // Each channel is inverted: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225.
  EXPECT_EQ(*rendered, solidBitmap(2, 2, 245, 235, 225));
}

// The handler the component builds: clamp, filter, crop back to the source's extent.
AVVideoComposition::FilteringHandler chainHandler(std::vector<std::shared_ptr<CIFilter>> filters) {
  // The list is captured by value, so the handler shares ownership of the filters and can outlive
  // the caller's copies.
  return [filters](AVAsynchronousCIImageFilteringRequest& request) {
    auto source = request.sourceImage();
    auto image = source->imageByClampingToExtent();
    // Each output becomes the next filter's input, so list order is application order. An empty
    // list leaves just the clamp and the crop.
    for (const auto& filter : filters) {
      filter->setValue(image, kCIInputImageKey);
      image = filter->outputImage();
    }
    request.finishWithImage(image->imageByCroppingToRect(source->extent()), nullptr);
  };
}

TEST(CIFilterTest, ImagesRecordTheNamedFiltersThatMadeThem) {
  auto sepia = CIFilter::filterWithName("CISepiaTone");
  // Only the sepia intensity is set by hand. The blur's radius is left alone, and its default of
  // 10 is still expected in the record.
  sepia->setValue(0.5, kCIInputIntensityKey);
  auto blur = CIFilter::filterWithName("CIGaussianBlur");
  auto source = CIImage::imageWithBitmap(solidBitmap(3, 3, 1, 2, 3));
  EXPECT_TRUE(source->appliedFilters().empty());
  sepia->setValue(source->imageByClampingToExtent(), kCIInputImageKey);
  blur->setValue(sepia->outputImage(), kCIInputImageKey);
  // An interior crop makes new pixels; the record must survive it as well as clamping.
  auto made = blur->outputImage()->imageByCroppingToRect(CGRectMake(1, 1, 1, 1));
  const std::vector<CIFilterRecord> expected{{"CISepiaTone", {{kCIInputIntensityKey, 0.5}}},
                                             {"CIGaussianBlur", {{kCIInputRadiusKey, 10}}}};
  EXPECT_EQ(made->appliedFilters(), expected);
  // This crop lies wholly outside the one-pixel image, so no pixels remain, yet the record is
  // kept.
  EXPECT_EQ(made->imageByCroppingToRect(CGRectMake(5, 5, 1, 1))->appliedFilters(), expected);
}

TEST(CIFilterTest, VideoCompositionNamesTheFiltersItsHandlerApplies) {
  struct Case {
    std::string label;
    AVVideoComposition::FilteringHandler handler;
    std::vector<std::string> names;
  } cases[] = {
      {"one filter",
       chainHandler({CIFilter::filterWithName("CIPhotoEffectNoir")}),
       {"CIPhotoEffectNoir"}},
      {"a chain",
       chainHandler({CIFilter::filterWithName("CIColorInvert"),
                     CIFilter::filterWithName("CIPhotoEffectMono")}),
       {"CIColorInvert", "CIPhotoEffectMono"}},
      {"no filter", chainHandler({}), {}},
      {"an error",
       [](AVAsynchronousCIImageFilteringRequest& request) {
         request.finishWithError(NSError::make("CIFilterErrorDomain", 1, "No frame"));
       },
       {}},
      {"no answer", [](AVAsynchronousCIImageFilteringRequest&) {}, {}},
      {"no handler", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No frame is passed in by the test: the composition has to find the names from its handler
    // alone. A handler that fails, never answers or is null gives an empty list.
    AVVideoComposition composition(c.handler, CGSizeMake(320, 240), CMTimeMake(1, 30));
    std::vector<std::string> names;
    for (const auto& record : composition.appliedFilters()) names.push_back(record.name);
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
