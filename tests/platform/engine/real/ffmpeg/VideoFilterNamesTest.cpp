/*
 * Checks the translation of Core Image filters into libavfilter chains by comparing both the text
 * and the resulting colours. A filter record goes two ways: through the mapping into a chain that
 * FFmpeg runs on a solid frame, and through the platform's own CIFilter on the same frame; the
 * middle pixels must then nearly agree. Further tests cover unknown names, the order of filters
 * found in a video composition's handler, and the agreement between the names CIFilter knows and
 * those the mapping knows.
 */
#include "platform/engine/real/ffmpeg/VideoFilterNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"
#include "tests/platform/engine/real/ffmpeg/FilterChainRun.h"
#include "tests/support/TestImages.h"

namespace {

// Both sides must use the same frame size; the pixel compared is the one at (8, 8).
constexpr int kSize = 16;

// What the Core Image stand-in makes of the same solid frame.
std::array<int, 3> standIn(const CIFilterRecord& record, const std::array<std::uint8_t, 3>& rgb) {
  // Only the numbers in the record are set, so a filter without them runs with its own defaults,
  // which the chain must then match: a blur with no radius is expected as sigma 10.
  auto filter = CIFilter::filterWithName(record.name);
  for (const auto& [key, value] : record.numbers) filter->setValue(value, key);
  filter->setValue(CIImage::imageWithBitmap(solidBitmap(kSize, kSize, rgb[0], rgb[1], rgb[2])),
                   kCIInputImageKey);
  const auto output = filter->outputImage();
  const auto* p = output->bitmap().at(kSize / 2, kSize / 2);
  return {p[0], p[1], p[2]};
}

// The text pins the exact chain and the pixels show that it does the right thing. With intensity 0
// sepia becomes the identity matrix, and with radius 0 the blur becomes "null", FFmpeg's filter
// that passes frames through.
TEST(VideoFilterNamesTest, EachKnownFilterMapsToAChainThatLooksLikeTheCoreImageFilter) {
  struct Case {
    CIFilterRecord filter;
    std::string chain;
  } cases[] = {
      {{"CIColorInvert", {}}, "negate"},
      {{"CIPhotoEffectMono", {}},
       "colorchannelmixer=rr=0.2126:rg=0.7152:rb=0.0722:gr=0.2126:gg=0.7152:gb=0.0722"
       ":br=0.2126:bg=0.7152:bb=0.0722"},
      {{"CISepiaTone", {}},
       "colorchannelmixer=rr=0.393:rg=0.769:rb=0.189:gr=0.349:gg=0.686:gb=0.168:br=0.272"
       ":bg=0.534:bb=0.131"},
      {{"CISepiaTone", {{kCIInputIntensityKey, 0}}},
       "colorchannelmixer=rr=1:rg=0:rb=0:gr=0:gg=1:gb=0:br=0:bg=0:bb=1"},
      {{"CIPhotoEffectNoir", {}}, ""},
      {{"CIPhotoEffectTonal", {}}, ""},
      {{"CIGaussianBlur", {}}, "gblur=sigma=10"},
      {{"CIGaussianBlur", {{kCIInputRadiusKey, 2.5}}}, "gblur=sigma=2.5"},
      {{"CIGaussianBlur", {{kCIInputRadiusKey, 0}}}, "null"},
  };
  // The three channels differ within each colour, so a swapped channel or matrix row shows.
  // Inverting (100, 150, 200) gives (155, 105, 55); mono gives 0.2126 * 100 + 0.7152 * 150 +
  // 0.0722 * 200, about 143, in all three channels.
  const std::array<std::uint8_t, 3> colours[] = {{100, 150, 200}, {30, 200, 60}, {240, 20, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter.name);
    auto chain = ffmpegFilterForCIFilter(c.filter);
    ASSERT_TRUE(chain);
    // An empty expected chain means that the text is not pinned; such a filter is judged by its
    // pixels alone.
    if (!c.chain.empty()) {
      EXPECT_EQ(*chain, c.chain);
    }
    for (const auto& colour : colours) {
      auto pixel = runFilterChain(*chain, colour, kSize);
      ASSERT_TRUE(pixel) << *chain;
      auto expected = standIn(c.filter, colour);
      for (int i = 0; i < 3; ++i) {
        // Noir and tonal run through YUV in FFmpeg: a few levels of rounding either way.
        EXPECT_NEAR((*pixel)[i], expected[i], 10) << *chain << " channel " << i;
      }
    }
  }
}

// No value, rather than an empty chain, says that there is nothing to run. In a list an unknown
// filter is skipped and the known ones still apply.
TEST(VideoFilterNamesTest, UnknownNamesLeaveThePictureUnfiltered) {
  EXPECT_FALSE(ffmpegFilterForCIFilter({"CINoSuchFilter", {}}));
  EXPECT_FALSE(ffmpegFilterForCIFilter({"", {}}));
  EXPECT_FALSE(ffmpegFilterForCIFilters({}));
  EXPECT_FALSE(ffmpegFilterForCIFilters({{"CINoSuchFilter", {}}}));
  EXPECT_EQ(ffmpegFilterForCIFilters({{"CINoSuchFilter", {}}, {"CIColorInvert", {}}}), "negate");
}

TEST(VideoFilterNamesTest, CompositionChainFollowsItsHandlersFiltersInOrder) {
  auto invert = CIFilter::filterWithName("CIColorInvert");
  auto blur = CIFilter::filterWithName("CIGaussianBlur");
  // The radius set on the filter object must reach the chain, where it appears as sigma=3.
  blur->setValue(3, kCIInputRadiusKey);
  AVVideoComposition composition(
      [invert, blur](AVAsynchronousCIImageFilteringRequest& request) {
        auto source = request.sourceImage();
        // Clamping and cropping only change the picture's extent around the blur, so they add
        // nothing to the expected chain.
        invert->setValue(source->imageByClampingToExtent(), kCIInputImageKey);
        blur->setValue(invert->outputImage(), kCIInputImageKey);
        request.finishWithImage(blur->outputImage()->imageByCroppingToRect(source->extent()),
                                nullptr);
      },
      CGSizeMake(320, 240), CMTimeMake(1, 30));
  EXPECT_EQ(ffmpegFilterForVideoComposition(composition), "negate,gblur=sigma=3");
  // A handler that finishes with its source image applies no filter, so there is no chain.
  AVVideoComposition plain(
      [](AVAsynchronousCIImageFilteringRequest& request) {
        request.finishWithImage(request.sourceImage(), nullptr);
      },
      CGSizeMake(320, 240), CMTimeMake(1, 30));
  EXPECT_FALSE(ffmpegFilterForVideoComposition(plain));
}

}  // namespace

// The reference page lists CIFilter::knownNames() as the names that work on both engines.
TEST(VideoFilterNamesTest, EveryNameTheFilterPropertyKnowsHasAChainOnTheRealEngine) {
  // Without this check an empty list would let the loop below pass without testing a name.
  ASSERT_FALSE(CIFilter::knownNames().empty());
  for (const auto& name : CIFilter::knownNames()) {
    EXPECT_NE(CIFilter::filterWithName(name), nullptr) << name;
    // The record carries no numbers, so each name must map with default settings alone.
    EXPECT_TRUE(ffmpegFilterForCIFilter(CIFilterRecord{name, {}})) << name;
  }
}
