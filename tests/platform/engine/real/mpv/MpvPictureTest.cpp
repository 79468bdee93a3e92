#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/AVFoundation/AVMediaSelectionGroup.h"
#include "platform/engine/real/mpv/MpvPicture.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "tests/platform/engine/real/HandProbedEngine.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"

// The picture of an item on a screen: mpv renders it in software, in the place and size it
// is given, with nothing of mpv's own on any display.
namespace {

constexpr std::uint32_t kUntouched = 0x123456;

struct Bitmap {
  Bitmap(int w, int h) : pixels(static_cast<std::size_t>(w) * h, kUntouched) {
    context = CGBitmapContext{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h,
                              static_cast<std::size_t>(w) * 4};
  }
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * context.width + x] & 0xffffff;
  }
  std::vector<std::uint32_t> pixels;
  CGBitmapContext context;
};

// Plays like the real engine with a screen; `occupy` first gives each core a video output of
// someone else's, so that the item's own cannot start.
class ScreenEngine : public HandProbedEngine {
 public:
  explicit ScreenEngine(bool occupy)
      : HandProbedEngine(RealEngineSettings{.window = true, .audio = false, .untimed = true}),
        occupy_(occupy) {}
  std::unique_ptr<MediaPlayback> createPlayback(
      const std::shared_ptr<AVPlayerItem>& item) override {
    const RealEngineSettings settings{.window = true, .audio = false, .untimed = true};
    MpvPlayback::CoreSource source;
    source.take = [this, settings] {
      auto core = MpvPlayback::makeCore(settings);
      std::string problem;
      if (core && occupy_) occupied = MpvPicture::create(*core, problem);
      return core;
    };
    return std::make_unique<MpvPlayback>(item, settings, std::move(source));
  }
  std::unique_ptr<MpvPicture> occupied;

 private:
  bool occupy_;
};

class MpvPictureTest : public RealPlaybackFixture {};

TEST_F(MpvPictureTest, ThePictureIsDrawnInItsPlaceOnly) {
  auto engine = std::make_shared<ScreenEngine>(false);
  MediaEngine::setCurrent(engine);
  auto item = itemForPath(media.clip);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  player->play();
  Bitmap screen(200, 120);
  const CGRect place = CGRectMake(50, 20, 100, 60);
  EXPECT_TRUE(waitFor([&] {
    return playbackOf(item).drawPicture(screen.context, place, MediaPlayback::PictureOptions{});
  }));
  int touched = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool inside = x >= 50 && x < 150 && y >= 20 && y < 80;
      if (!inside) {
        ASSERT_EQ(screen.at(x, y), kUntouched) << x << "," << y;
      } else if (screen.at(x, y) != kUntouched) {
        ++touched;
      }
    }
  }
  EXPECT_EQ(touched, 100 * 60);
  // A place reaching past the context is clipped to it.
  Bitmap small(60, 40);
  EXPECT_TRUE(playbackOf(item).drawPicture(small.context, CGRectMake(30, 20, 100, 60),
                                           MediaPlayback::PictureOptions{}));
  EXPECT_EQ(small.at(29, 19), kUntouched);
  EXPECT_NE(small.at(59, 39), kUntouched);
}

TEST_F(MpvPictureTest, APausedPictureIsCopiedFromTheKeptFrameAndPlayingBringsNewOnes) {
  auto engine = std::make_shared<ScreenEngine>(false);
  MediaEngine::setCurrent(engine);
  auto item = itemForPath(media.clip);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  player->play();
  Bitmap screen(200, 120);
  const CGRect place = CGRectMake(0, 0, 200, 120);
  ASSERT_TRUE(waitFor([&] {
    return playbackOf(item).drawPicture(screen.context, place, MediaPlayback::PictureOptions{});
  }));
  player->pause();
  // Once mpv has announced its last frame, nothing new comes.
  ASSERT_TRUE(waitFor([&] {
    playbackOf(item).drawPicture(screen.context, place, MediaPlayback::PictureOptions{});
    return !playbackOf(item).hasNewPicture();
  }));
  Bitmap again(200, 120);
  EXPECT_TRUE(playbackOf(item).drawPicture(again.context, place, MediaPlayback::PictureOptions{}));
  EXPECT_EQ(again.pixels, screen.pixels);
  player->play();
  EXPECT_TRUE(waitFor([&] { return playbackOf(item).hasNewPicture(); }));
}

TEST_F(MpvPictureTest, ACoreWhoseVideoOutputCannotStartFailsItsItemsLoad) {
  auto engine = std::make_shared<ScreenEngine>(true);
  MediaEngine::setCurrent(engine);
  auto item = itemForPath(media.clip);
  auto player = settledPlayer(item);
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_NE(item->error(), nullptr);
  EXPECT_NE(item->error()->localizedFailureReason.value_or("").find(
                "The video output could not be started"),
            std::string::npos);
  Bitmap screen(10, 10);
  EXPECT_FALSE(playbackOf(item).drawPicture(screen.context, CGRectMake(0, 0, 10, 10),
                                            MediaPlayback::PictureOptions{}));
  engine->occupied.reset();  // before its core goes with the item
}

// An item with subtitles shows no picture while they are still the media's defaults: the
// first picture shows the chosen ones (a choice of none included). An item that plays
// unchosen shows its picture all the same.
TEST_F(MpvPictureTest, APausedPictureWaitsForTheChoiceOfSubtitles) {
  auto engine = std::make_shared<ScreenEngine>(false);
  MediaEngine::setCurrent(engine);
  for (const bool plays : {false, true}) {
    SCOPED_TRACE(plays ? "played unchosen" : "chosen while paused");
    auto item = itemForPath(media.clip);
    auto player = settledPlayer(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    ASSERT_TRUE(waitFor([&] { return player->readyForDisplay.get(); }));
    Bitmap picture(64, 48);
    auto draw = [&] {
      return playbackOf(item).drawPicture(picture.context, CGRectMake(0, 0, 64, 48),
                                          MediaPlayback::PictureOptions{});
    };
    EXPECT_FALSE(draw()) << "the first frame is there, its subtitles not yet chosen";
    if (plays) {
      player->play();
    } else {
      item->selectMediaOption(
          nullptr,
          item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible));
    }
    EXPECT_TRUE(waitFor(draw));
  }
}

TEST_F(MpvPictureTest, TheSubtitlesMoveAboveWhatCoversTheBottom) {
  auto engine = std::make_shared<ScreenEngine>(false);
  MediaEngine::setCurrent(engine);
  auto item = itemForPath(media.clip);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  const auto legible =
      item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  ASSERT_TRUE(legible && !legible->options().empty());
  item->selectMediaOption(legible->options().front(), legible);
  // Paused where the embedded subtitle shows (0.5 s to 1.5 s). mpv takes the selection on its
  // own threads, and a paused core shows a line chosen after its seek only at the next one:
  // the seek is made again each second until the line is there.
  auto seekToTheLine = [&] {
    bool landed = false;
    player->seekToTime(CMTimeMakeWithSeconds(1.0, 1000), kCMTimeZero, kCMTimeZero,
                       [&](bool) { landed = true; });
    ASSERT_TRUE(waitFor([&] { return landed; }));
  };
  seekToTheLine();
  const int w = 320;
  const int h = 240;
  auto draw = [&](double inset) {
    Bitmap picture(w, h);
    MediaPlayback::PictureOptions options;
    options.subtitleInset = inset;
    playbackOf(item).drawPicture(picture.context, CGRectMake(0, 0, w, h), options);
    return picture;
  };
  // The same paused frame drawn with nothing over it and with half of it covered, until the
  // two differ (mpv decodes the line on its own threads): they differ where the line was and
  // where it went.
  int top = h;
  int bottom = -1;
  for (int round = 0; round < 250 && bottom < 0; ++round) {
    if (round > 0 && round % 25 == 0) seekToTheLine();
    const Bitmap low = draw(0);
    const Bitmap raised = draw(0.5);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (low.at(x, y) == raised.at(x, y)) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    bool waited = false;
    DispatchQueue::main().asyncAfter(std::chrono::milliseconds(40), [&waited] { waited = true; });
    waitFor([&waited] { return waited; });
  }
  ASSERT_GE(bottom, 0) << "the subtitle did not move";
  EXPECT_GT(bottom, h * 3 / 4);
  EXPECT_LT(top, h / 2);
}
}  // namespace
