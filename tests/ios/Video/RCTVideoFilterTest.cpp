/*
 * Checks when an item of the view gets a video composition for the chosen filter, and what that
 * composition does to a frame. The tests set the filter properties, load a source through the
 * fixture and run the loop where needed, since building a composition waits for the asset. They
 * then look at the item itself: no composition means the picture is left alone. Movies of
 * different widths show which item a composition was built for.
 */
#include <gtest/gtest.h>

#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIImage.h"
#include "tests/ios/Video/VideoViewFixture.h"
#include "tests/support/TestImages.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMovie = "https://media.example.com/movie.mp4";
constexpr const char* kWide = "https://media.example.com/wide.mp4";

class RCTVideoFilterTest : public VideoViewFixture {
 protected:
  RCTVideoFilterTest() {
    engine->add(kMovie, SimMedia().duration(30).video(640, 360));
    engine->add(kWide, SimMedia().duration(30).video(1280, 720));
  }
  static Value src(const std::string& uri) { return Value{{"uri", uri}, {"isNetwork", true}}; }
  // The composition's output for a mid-grey frame: the filter's work, or the frame itself.
  static CGBitmap filteredGrey(const AVVideoComposition& composition) {
    // A uniform grey makes the effect easy to calculate; 4 by 4 pixels are enough because the
    // solid bitmaps it is compared with have the same size.
    auto frame = CIImage::imageWithBitmap(solidBitmap(4, 4, 128, 128, 128));
    auto request = composition.filterFrame(frame, kCMTimeZero);
    // A request without an output image gives an empty bitmap rather than a null dereference.
    return request.outputImage() ? request.outputImage()->bitmap() : CGBitmap{};
  }
};

}  // namespace

TEST_F(RCTVideoFilterTest, EachNewItemGetsTheStoredFilterUnlessItIsAPlaylistOrDisabled) {
  // The playlist address has a query after ".m3u8", so recognising it cannot depend on how the
  // whole string ends. An unknown filter name leaves the item without a composition, just as a
  // disabled filter does.
  struct Case {
    const char* name;
    bool enabled;
    const char* filter;
    std::string uri;
    bool composed;
  } cases[] = {
      {"sepia", true, "CISepiaTone", kMovie, true},
      {"disabled", false, "CISepiaTone", kMovie, false},
      {"playlist", true, "CISepiaTone", "https://media.example.com/live.m3u8?x=1", false},
      {"no such filter", true, "CINoSuchFilter", kMovie, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine->add(c.uri, SimMedia().duration(30).video(640, 360));
    // Both properties are set before the load, so the new item has to pick up the stored filter by
    // itself.
    runtime->setProperty(tag, "filterEnabled", c.enabled);
    runtime->setProperty(tag, "filter", c.filter);
    auto item = loadObserved(src(c.uri));
    loop.runUntilIdle();
    ASSERT_TRUE(item);
    // Fatal on mismatch, because the checks below dereference the composition.
    ASSERT_EQ(item->videoComposition() != nullptr, c.composed);
    if (c.composed) {
      EXPECT_NE(filteredGrey(*item->videoComposition()), solidBitmap(4, 4, 128, 128, 128));
      EXPECT_EQ(item->videoComposition()->renderSize().width, 640);
    }
  }
}

TEST_F(RCTVideoFilterTest, ACompositionOnlyReachesTheItemItWasBuiltFor) {
  // The first movie's asset takes a second to load, so its composition arrives after the
  // script has moved on to the wide movie.
  engine->add(kMovie, SimMedia().duration(30).video(640, 360).loadDelay(1s));
  runtime->setProperty(tag, "filterEnabled", true);
  runtime->setProperty(tag, "filter", "CISepiaTone");
  auto first = loadObserved(src(kMovie));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->videoComposition());

  // The wide movie has no load delay, so its composition is there while the first movie's asset is
  // still loading.
  auto second = loadObserved(src(kWide));
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->videoComposition());
  EXPECT_EQ(second->videoComposition()->renderSize().width, 1280);

  // Passes the first movie's one-second delay. Had its late composition been put on the current
  // item, the width would now be 640 instead of 1280.
  loop.advance(2s);
  EXPECT_EQ(second->videoComposition()->renderSize().width, 1280);
  EXPECT_FALSE(first->videoComposition());  // no longer the view's item
}

TEST_F(RCTVideoFilterTest, SettingTheFilterAppliesItToTheCurrentItem) {
  runtime->setProperty(tag, "filterEnabled", true);
  // The filter is enabled but has no name yet, so the load leaves the item without a composition;
  // setting the name then changes this same item without a reload.
  auto item = loadObserved(src(kMovie));
  EXPECT_FALSE(item->videoComposition());
  runtime->setProperty(tag, "filter", "CIColorInvert");
  loop.runUntilIdle();
  ASSERT_TRUE(item->videoComposition());
  // Inverting 128 gives 255 - 128 = 127 in each channel.
  EXPECT_EQ(filteredGrey(*item->videoComposition()), solidBitmap(4, 4, 127, 127, 127));
}

TEST_F(RCTVideoFilterTest, AnUnknownNameIsAWarningNamingTheKnownOnesOnceWhenSet) {
  // Reads the whole log again on each call, so a warning repeated by a later step would appear as
  // a second line.
  auto warnings = [this] {
    std::vector<std::string> lines;
    for (const auto& line : runtime->log()) {
      if (line.level == LogLevel::Warning) lines.push_back(line.message);
    }
    return lines;
  };
  runtime->setProperty(tag, "filterEnabled", true);
  runtime->setProperty(tag, "filter", "CISepiaTone");
  EXPECT_TRUE(warnings().empty());
  // "CISepia" is only the beginning of a known name, so names have to match in full.
  runtime->setProperty(tag, "filter", "CISepia");
  loadObserved(src(kMovie));  // the load applies the stored name again: no second warning
  const std::string expected = "RCTVideo " + std::to_string(tag) +
                               ": filter: no filter is named \"CISepia\" (the picture stays "
                               "unfiltered); the known names are CISepiaTone, CIPhotoEffectMono, "
                               "CIPhotoEffectNoir, CIPhotoEffectTonal, CIColorInvert, "
                               "CIGaussianBlur";
  EXPECT_EQ(warnings(), std::vector<std::string>{expected});
  // The load still succeeds with an unknown filter: there is an item, without a composition.
  ASSERT_TRUE(view->_playerItem);
  EXPECT_EQ(view->_playerItem->videoComposition(), nullptr);
}
