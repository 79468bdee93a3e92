/*
 * Drives a player view controller's on-screen controls with remote presses and a simulated clock,
 * then checks what the controls report, what the player and item do, what the delegate hears and
 * which pixels are drawn. The fixture registers its media with the simulated engine and puts the
 * controller's view in a key window; a test then loads a URL, sends presses and advances the loop.
 * Loading comes first, because the player and item do not exist before it. A press the controls do
 * not take ends up in the root controller's list, so that list separates handled presses from
 * those passed on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVMediaSelection.h"
#include "platform/AVFoundation/AVMediaSelectionGroup.h"
#include "platform/AVFoundation/AVMediaSelectionOption.h"
#include "platform/AVFoundation/AVMutableMetadataItem.h"
#include "platform/AVKit/AVPlayerViewController.h"
#include "platform/UIKit/CARenderer.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

// The file name in this path matters: the bar must ignore titles that merely repeat it, with or
// without its extension, or repeat the whole URL.
constexpr const char* kFilm = "https://media.example/film.m3u8";
constexpr const char* kLive = "https://media.example/live.m3u8";

std::shared_ptr<AVMetadataItem> titled(const std::string& title) {
  auto item = AVMutableMetadataItem::metadataItem();
  item->setIdentifier(AVMetadataCommonIdentifierTitle);
  item->setValue(title);
  return item->copy();
}

// Hears what the person did, as the view does.
class Delegate : public AVPlayerViewControllerDelegate {
 public:
  void playerViewControllerDidChoosePlayState(const std::shared_ptr<AVPlayerViewController>&,
                                              bool paused) override {
    heard.push_back(paused ? "pause" : "play");
  }
  void playerViewControllerDidChooseMediaOption(
      const std::shared_ptr<AVPlayerViewController>&, const AVMediaCharacteristic& characteristic,
      const std::shared_ptr<AVMediaSelectionOption>& option) override {
    // A null option means the group was turned off, and "?" marks an option without a language
    // tag, so a missing tag shows up as a mismatch in the compared list.
    heard.push_back(characteristic + " " +
                    (option ? option->extendedLanguageTag().value_or("?") : std::string("off")));
  }
  // Both callbacks append to the one list, so comparing it whole checks the order of the calls and
  // that there were no extra ones.
  std::vector<std::string> heard;
};

// Records the presses that get past the controls. An empty list after a press means the controls,
// or the presented controller, used it up.
class RootController : public UIViewController {
 public:
  void pressesBegan(UIPressType type) override { heard.push_back(UIPressTypeName(type)); }
  std::vector<std::string> heard;
};

// A controller with its controls embedded in the key window, over a player of the simulated
// engine: a 60 s film with two audio renditions and two subtitle renditions.
class AVPlaybackControlsTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    // The numbers here are expected in the tests: 30 s loaded of 60 s is a loaded fraction of 0.5,
    // and the title is the one shown until the item is given its own.
    engine->add(kFilm, SimMedia()
                           .duration(60)
                           .video(1280, 720)
                           .commonMetadata({titled("The file's own title")})
                           .audio("en", "English")
                           .audio("fr", "Français")
                           .subtitle("en", "English")
                           .subtitle("de", "Deutsch")
                           .loadedRange(0, 30));
    engine->add(kLive, SimMedia().live().liveWindow(100, 160, 6).video(1280, 720));
    scene = std::make_shared<UIWindowScene>(CGRectMake(0, 0, 1920, 1080));
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1920, 1080));
    window->setWindowScene(scene);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    UIApplication::sharedApplication().connectScene(scene);
    controller->setDelegate(delegate);
    controller->view()->setFrame(CGRectMake(0, 0, 1920, 1080));
    // Embedded as a subview, not presented, so a Menu press with nothing shown has nothing to
    // dismiss and goes on to the root.
    root->view()->addSubview(controller->view());
  }
  // The application object is shared by all tests, so the scene connected in SetUp must not be
  // left for the next one.
  void TearDown() override { UIApplication::sharedApplication().reset(); }

  // Makes a new item and player on every call, so a test may load repeatedly. With play false the
  // player is left paused, which keeps the bar up and the time still.
  void load(const std::string& url, bool play = true) {
    item = itemFor(url);
    player = AVPlayer::playerWithPlayerItem(item);
    controller->setPlayer(player);
    if (play) player->play();
    loop.runUntilIdle();
  }
  // Lets the loop settle after the press. Tests that need presses to pile up before a seek lands
  // call sendPress directly instead.
  void press(UIPressType type) {
    UIApplication::sharedApplication().sendPress(type);
    loop.runUntilIdle();
  }
  const AVPlaybackControls& controls() const { return controller->playbackControls(); }
  // Asks the item, not the panel, so it proves that a choice reached playback. Null means nothing
  // is selected in the group.
  std::shared_ptr<AVMediaSelectionOption> selected(const AVMediaCharacteristic& characteristic) {
    auto group = item->asset()->mediaSelectionGroupForMediaCharacteristic(characteristic);
    return item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
  }

  std::shared_ptr<AVPlayerItem> item;
  std::shared_ptr<AVPlayer> player;
  std::shared_ptr<UIWindowScene> scene;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<RootController> root = std::make_shared<RootController>();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  std::shared_ptr<AVPlayerViewController> controller = std::make_shared<AVPlayerViewController>();
};

TEST_F(AVPlaybackControlsTest, ShowWhenReadyHideAfterFiveSecondsOfPlayingAndComeBackOnAnyPress) {
  load(kFilm);
  EXPECT_TRUE(controls().isBarShown());
  // 4.9 s, then 5.1 s in all: just either side of the five second limit.
  loop.advance(4900ms);
  EXPECT_TRUE(controls().isBarShown());
  loop.advance(200ms);
  EXPECT_FALSE(controls().isBarShown());
  // Up opens the panel too; the count starts again from every press.
  press(UIPressType::UpArrow);
  EXPECT_TRUE(controls().isPanelOpen());
  loop.advance(3s);
  press(UIPressType::DownArrow);
  loop.advance(3s);
  // Six seconds after Up but three after Down: still open only because the second press restarted
  // the count.
  EXPECT_TRUE(controls().isPanelOpen());
  // Brings the time since Down to 5.1 s, and the panel goes together with the bar.
  loop.advance(2100ms);
  EXPECT_FALSE(controls().isBarShown());
  EXPECT_FALSE(controls().isPanelOpen());
  // The press that arrived while the bar was hidden was used by the controls as well.
  EXPECT_TRUE(root->heard.empty());
}

TEST_F(AVPlaybackControlsTest, WhilePausedTheBarStays) {
  load(kFilm, /*play=*/false);
  loop.advance(30s);
  EXPECT_TRUE(controls().isBarShown());
  EXPECT_FALSE(controls().bar().playing);
  // Playing: hidden 5 s later. A pause from anywhere (the script) brings it back.
  player->play();
  loop.advance(5100ms);
  EXPECT_FALSE(controls().isBarShown());
  player->pause();
  loop.runUntilIdle();
  EXPECT_TRUE(controls().isBarShown());
  loop.advance(60s);
  EXPECT_TRUE(controls().isBarShown());
  // Hidden by the person, it stays hidden when the same rate is set again (as the view does
  // whenever a property changes), and comes back with the next pause.
  press(UIPressType::Menu);
  // The rate is already 0, so this changes nothing and must not undo the person's Menu press.
  player->setRate(0);
  loop.runUntilIdle();
  EXPECT_FALSE(controls().isBarShown());
  player->play();
  loop.advance(1s);
  player->setRate(1);
  // Now 5.5 s after play() but only 4.5 s after the repeated rate. Had setRate(1) shown the bar or
  // restarted the count, it would still be up here.
  loop.advance(4500ms);
  EXPECT_FALSE(controls().isBarShown());
  player->pause();
  loop.runUntilIdle();
  EXPECT_TRUE(controls().isBarShown());
}

TEST_F(AVPlaybackControlsTest, SelectAndPlayPauseToggleAndTellTheDelegate) {
  load(kFilm);
  press(UIPressType::Select);
  EXPECT_EQ(player->rate.get(), 0.0F);
  press(UIPressType::PlayPause);
  EXPECT_EQ(player->rate.get(), 1.0F);
  // A press while hidden shows the bar and acts.
  loop.advance(6s);
  // Without this the next press could meet a visible bar and the case would prove nothing.
  ASSERT_FALSE(controls().isBarShown());
  press(UIPressType::Select);
  EXPECT_EQ(player->rate.get(), 0.0F);
  EXPECT_TRUE(controls().isBarShown());
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"pause", "play", "pause"}));
}

TEST_F(AVPlaybackControlsTest, ArrowsSeekTenSecondsFromTheLastSeeksTargetWithinTheItem) {
  // Replaces the film registered in SetUp under the same URL with one whose seeks take 500 ms.
  engine->add(kFilm, SimMedia().duration(60).video(1280, 720).seekDelay(500ms));
  load(kFilm, /*play=*/false);
  // Held: the presses repeat faster than a seek lands; each goes on from the last target.
  for (int i = 0; i < 3; ++i) UIApplication::sharedApplication().sendPress(UIPressType::RightArrow);
  // The loop has not run yet, so no seek has landed: the bar already shows the target, 0 + 10 + 10
  // + 10. Counting from the current time instead would give 10.
  EXPECT_NEAR(controls().bar().elapsed, 30, 0.01);
  loop.advance(1s);
  EXPECT_NEAR(seconds(player->currentTime()), 30, 0.01);
  press(UIPressType::LeftArrow);
  loop.advance(1s);
  EXPECT_NEAR(seconds(player->currentTime()), 20, 0.01);
  // 20 + 80 would be 100, so the target stops at the duration, 60.
  for (int i = 0; i < 8; ++i) UIApplication::sharedApplication().sendPress(UIPressType::RightArrow);
  loop.advance(1s);
  EXPECT_NEAR(seconds(player->currentTime()), 60, 0.01);
  // 60 - 90 would be -30, so the target stops at 0.
  for (int i = 0; i < 9; ++i) UIApplication::sharedApplication().sendPress(UIPressType::LeftArrow);
  loop.advance(1s);
  EXPECT_NEAR(seconds(player->currentTime()), 0, 0.01);
}

TEST_F(AVPlaybackControlsTest, ThePanelListsTheOptionsByNameAndChoosesWithSelect) {
  load(kFilm);
  press(UIPressType::DownArrow);
  ASSERT_TRUE(controls().isPanelOpen());
  auto panel = controls().panel();
  ASSERT_EQ(panel.columns.size(), 2U);
  EXPECT_EQ(panel.columns[0].heading, "Audio");
  EXPECT_EQ(panel.columns[1].heading, "Subtitles");
  // Flattens a column to its row names, with "* " before the chosen one, so names, order and mark
  // are checked in one comparison.
  auto names = [](const AVPlaybackControls::Column& column) {
    std::vector<std::string> list;
    for (const auto& row : column.rows) list.push_back((row.chosen ? "* " : "") + row.name);
    return list;
  };
  EXPECT_EQ(names(panel.columns[0]), (std::vector<std::string>{"* English", "Français"}));
  EXPECT_EQ(names(panel.columns[1]), (std::vector<std::string>{"* Off", "English", "Deutsch"}));
  EXPECT_EQ(panel.cursorColumn, 0U);
  EXPECT_EQ(panel.cursorRow, 0U);
  // Down to French, select: the item plays it, the mark moves, the panel stays.
  press(UIPressType::DownArrow);
  press(UIPressType::Select);
  EXPECT_EQ(selected(AVMediaCharacteristicAudible)->extendedLanguageTag(), "fr");
  // The panel is fetched again because the earlier variable is a copy taken before the press.
  EXPECT_EQ(names(controls().panel().columns[0]),
            (std::vector<std::string>{"English", "* Français"}));
  EXPECT_TRUE(controls().isPanelOpen());
  // Right to the subtitles (the cursor keeps its row where it can), down to German.
  press(UIPressType::RightArrow);
  EXPECT_EQ(controls().panel().cursorColumn, 1U);
  // The cursor was on row 1, French, and the subtitles column also has a row 1, so it lands on
  // English there.
  EXPECT_EQ(controls().panel().cursorRow, 1U);
  press(UIPressType::DownArrow);
  press(UIPressType::DownArrow);  // already the last row: stays
  press(UIPressType::Select);
  EXPECT_EQ(selected(AVMediaCharacteristicLegible)->extendedLanguageTag(), "de");
  // Two steps up from Deutsch, row 2, reach Off, row 0.
  press(UIPressType::UpArrow);
  press(UIPressType::UpArrow);
  press(UIPressType::Select);
  EXPECT_EQ(selected(AVMediaCharacteristicLegible), nullptr);
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{AVMediaCharacteristicAudible + " fr",
                                                       AVMediaCharacteristicLegible + " de",
                                                       AVMediaCharacteristicLegible + " off"}));
  // The panel's arrows do not seek.
  EXPECT_NEAR(seconds(player->currentTime()), 0, 0.5);
}

TEST_F(AVPlaybackControlsTest, MenuClosesThePanelThenHidesTheBarThenGoesOn) {
  load(kFilm);
  press(UIPressType::UpArrow);
  press(UIPressType::Menu);
  EXPECT_FALSE(controls().isPanelOpen());
  EXPECT_TRUE(controls().isBarShown());
  press(UIPressType::Menu);
  EXPECT_FALSE(controls().isBarShown());
  EXPECT_TRUE(root->heard.empty());
  // Nothing shown, nothing presented: the screen hears it.
  press(UIPressType::Menu);
  EXPECT_EQ(root->heard, std::vector<std::string>{"menu"});
}

TEST_F(AVPlaybackControlsTest, PresentedMenuDismissesOnceNothingIsShown) {
  // Taken out of the root's view first, since this test presents the controller instead of
  // embedding it.
  controller->view()->removeFromSuperview();
  controller->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
  load(kFilm);
  root->presentViewController(controller, true, {});
  loop.runUntilIdle();
  press(UIPressType::Menu);
  // The bar was showing after the load, so the first Menu only hides it; the second one dismisses.
  EXPECT_EQ(root->presentedViewController(), controller);
  press(UIPressType::Menu);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(root->heard.empty());
}

TEST_F(AVPlaybackControlsTest, TheBarShowsTheTitleTimesAndLoadedRange) {
  load(kFilm, /*play=*/false);
  auto bar = controls().bar();
  // The file's own title, while the source gives none.
  EXPECT_EQ(bar.title, "The file's own title");
  EXPECT_FALSE(bar.live);
  ASSERT_TRUE(bar.remaining);
  EXPECT_NEAR(*bar.remaining, 60, 0.01);
  ASSERT_EQ(bar.loaded.size(), 1U);
  // Loaded ranges are fractions of the duration: 30 s of 60 s ends at 0.5.
  EXPECT_NEAR(bar.loaded[0].second, 0.5, 0.01);
  // A title set on the item takes precedence over the file's own.
  item->setExternalMetadata({titled("Big Buck Bunny")});
  player->play();
  loop.advance(15s);
  bar = controls().bar();
  EXPECT_EQ(bar.title, "Big Buck Bunny");
  EXPECT_NEAR(bar.elapsed, 15, 0.3);
  EXPECT_NEAR(*bar.remaining, 45, 0.3);
  // 15 s of 60 s.
  EXPECT_NEAR(bar.progress, 0.25, 0.01);
  EXPECT_TRUE(bar.playing);
}

TEST_F(AVPlaybackControlsTest, ATitleThatOnlyNamesTheFileIsNotShown) {
  for (const char* tag : {"film.m3u8", "film", "https://media.example/film.m3u8"}) {
    // Each pass replaces the media under the same URL, and load then builds a new item from it.
    engine->add(kFilm, SimMedia().duration(60).video(1280, 720).commonMetadata({titled(tag)}));
    load(kFilm, /*play=*/false);
    EXPECT_EQ(controls().bar().title, "") << tag;
  }
}

TEST_F(AVPlaybackControlsTest, ALiveItemShowsTheLiveMarkAndNoRemainingTime) {
  load(kLive);
  const auto bar = controls().bar();
  EXPECT_TRUE(bar.live);
  EXPECT_FALSE(bar.remaining);
  EXPECT_EQ(bar.title, "");
}

TEST_F(AVPlaybackControlsTest, WithoutControlsNothingShowsAndEveryPressGoesOn) {
  controller->setShowsPlaybackControls(false);
  load(kFilm);
  EXPECT_FALSE(controls().isBarShown());
  press(UIPressType::Select);
  press(UIPressType::UpArrow);
  // Still playing, so Select did not toggle anything on its way to the root.
  EXPECT_EQ(player->rate.get(), 1.0F);
  EXPECT_EQ(root->heard, (std::vector<std::string>{"select", "upArrow"}));
  EXPECT_TRUE(delegate->heard.empty());
}

// What the layer draws: the bar's veil along the bottom and the panel above it at the right,
// scaled to the view; nothing while hidden.
TEST_F(AVPlaybackControlsTest, TheBarAndThePanelAreDrawnOverThePictureAtTheirPlaces) {
  // Renders the view at the given size and returns one pixel's lowest byte as 0 to 1. Over the
  // white background 1 means nothing was drawn there, and lower values mean a darker overlay. Each
  // call resizes the view.
  auto shade = [&](int width, int height, int x, int y) {
    controller->view()->setFrame(CGRectMake(0, 0, width, height));
    controller->view()->setBackgroundColor(UIColor::whiteColor());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    CGBitmapContext context{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height,
                            static_cast<std::size_t>(width) * 4};
    CARenderer::render(*controller->view()->layer(), context);
    return (pixels[static_cast<std::size_t>(y) * width + x] & 0xFF) / 255.0;
  };
  load(kFilm);
  // 1920x1080: the veil covers the bottom 230 points, clear of its text at the very bottom.
  EXPECT_LT(shade(1920, 1080, 960, 1070), 0.4);
  // y = 840, ten points above the veil's top edge at 850.
  EXPECT_GT(shade(1920, 1080, 960, 1080 - 240), 0.99);
  // Scaled with the screen: 1280x720 keeps two thirds of it.
  EXPECT_LT(shade(1280, 720, 640, 715), 0.4);
  // 230 points scaled by 720/1080 are about 153, so the veil starts near y = 567 and 560 is still
  // clear.
  EXPECT_GT(shade(1280, 720, 640, 720 - 160), 0.99);
  // The panel, above the bar at the right.
  EXPECT_GT(shade(1920, 1080, 1805, 530), 0.99);
  press(UIPressType::DownArrow);
  // The same point was white before the press, so the darkening comes from the panel.
  EXPECT_LT(shade(1920, 1080, 1805, 530), 0.3);
  loop.advance(6s);
  EXPECT_GT(shade(1920, 1080, 960, 1070), 0.99);
  EXPECT_GT(shade(1920, 1080, 1805, 530), 0.99);
}

// Fractions are dropped, so 9.9 gives 0:09. Hours appear only when needed, and the minutes are
// then padded: 3723 = 3600 + 2 * 60 + 3 gives 1:02:03. Negative and NaN times read as zero.
TEST_F(AVPlaybackControlsTest, TimesAreWrittenAsMinutesAndSeconds) {
  const std::pair<double, const char*> cases[] = {{0, "0:00"},       {9.9, "0:09"}, {65, "1:05"},
                                                  {3723, "1:02:03"}, {-4, "0:00"},  {NAN, "0:00"}};
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(AVPlaybackControls::formatTime(seconds), text) << seconds;
  }
}

}  // namespace
