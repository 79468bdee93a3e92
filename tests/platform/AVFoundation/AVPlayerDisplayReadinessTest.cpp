/*
 * Checks when a view of a player reports that a frame is ready to show, by comparing the recorded
 * changes with the expected sequence. Readiness is driven either by giving the player items to
 * load or by setting it directly through the engine. Gaining it takes a run of the loop, while
 * losing it takes effect at once, so the tests check both before and after the loop runs. The
 * later tests change or destroy the view while a frame is still pending.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/AVKit/AVPlayerViewController.h"
#include "tests/support/SimEngineFixture.h"

// The layer and the controller both show a player and mirror its readiness for display;
// every case runs against each of them.
namespace {

// The kinds give both classes the same make() call, so the tests needn't know how a player is
// attached. This one receives it at creation.
struct LayerKind {
  using Type = AVPlayerLayer;
  static std::shared_ptr<Type> make(std::shared_ptr<AVPlayer> player) {
    return AVPlayerLayer::playerLayerWithPlayer(std::move(player));
  }
};

// This one starts without a player and gets it through setPlayer, so the same cases also cover
// attaching afterwards.
struct ControllerKind {
  using Type = AVPlayerViewController;
  static std::shared_ptr<Type> make(std::shared_ptr<AVPlayer> player) {
    auto controller = std::make_shared<AVPlayerViewController>();
    controller->setPlayer(std::move(player));
    return controller;
  }
};

template <class Kind>
class DisplayReadinessTest : public SimEngineFixture {
 protected:
  using Shown = typename Kind::Type;

  // Observes with New alone, so the log holds changes and not the starting value. There is one
  // observation handle, so a second call would replace the first one's observation.
  std::shared_ptr<Shown> make(std::shared_ptr<AVPlayer> p) {
    auto shown = Kind::make(std::move(p));
    observation = shown->readyForDisplay.observe(
        ObservingOptions::New,
        [this](const ObservedChange<bool>& c) { seen.push_back(*c.newValue); });
    return shown;
  }

  std::shared_ptr<AVPlayer> player = AVPlayer::player();
  std::vector<bool> seen;
  ObservationHandle observation;
};

using Kinds = ::testing::Types<LayerKind, ControllerKind>;
TYPED_TEST_SUITE(DisplayReadinessTest, Kinds);

// The fixture is a template, so its members have to be reached through this-> here and in the
// other typed tests.
TYPED_TEST(DisplayReadinessTest, ReadyOnceTheCurrentItemHasLoadedAndAgainAfterAnItemChange) {
  this->engine->add("https://media.example/a.mp4", SimMedia().duration(10).video(1280, 720));
  this->engine->add("https://media.example/b.mp4", SimMedia().duration(10).video(640, 360));
  this->engine->add("https://media.example/radio.mp3", SimMedia().duration(10).audio("en"));
  auto shown = this->make(this->player);
  this->player->replaceCurrentItemWithPlayerItem(this->itemFor("https://media.example/a.mp4"));
  EXPECT_FALSE(shown->isReadyForDisplay());
  this->loop.runUntilIdle();
  EXPECT_TRUE(shown->isReadyForDisplay());

  this->player->replaceCurrentItemWithPlayerItem(this->itemFor("https://media.example/b.mp4"));
  // The old item's readiness must not carry over: it ends with the replacement, before the new
  // item loads.
  EXPECT_FALSE(shown->isReadyForDisplay());
  this->loop.runUntilIdle();
  EXPECT_TRUE(shown->isReadyForDisplay());

  // Sound only: there is never a frame to show.
  this->player->replaceCurrentItemWithPlayerItem(this->itemFor("https://media.example/radio.mp3"));
  this->loop.runUntilIdle();
  EXPECT_FALSE(shown->isReadyForDisplay());
  // Item a gives true, its replacement false, item b true, and its replacement false. The
  // sound-only item adds nothing more.
  EXPECT_EQ(this->seen, (std::vector<bool>{true, false, true, false}));
}

TYPED_TEST(DisplayReadinessTest, FollowsThePlayerTrueAfterDrawingFalseAtOnce) {
  auto shown = this->make(this->player);
  this->engine->setReadyForDisplay(this->player, true);
  EXPECT_FALSE(shown->isReadyForDisplay());  // the frame is drawn on the next job
  this->loop.runUntilIdle();
  EXPECT_TRUE(shown->isReadyForDisplay());

  this->engine->setReadyForDisplay(this->player, true);  // an equal assignment changes nothing
  this->loop.runUntilIdle();
  this->engine->setReadyForDisplay(this->player, false);
  // No loop run comes before this check: losing readiness isn't deferred as gaining it is.
  EXPECT_FALSE(shown->isReadyForDisplay());
  EXPECT_EQ(this->seen, (std::vector<bool>{true, false}));
}

TYPED_TEST(DisplayReadinessTest, MadeForAnAlreadyDisplayingPlayerTurnsReadyJustAfter) {
  this->engine->setReadyForDisplay(this->player, true);
  auto shown = this->make(this->player);
  // The view doesn't take over the player's current true on creation; it has to wait for a frame
  // of its own.
  EXPECT_FALSE(shown->isReadyForDisplay());
  this->loop.runUntilIdle();
  EXPECT_EQ(this->seen, (std::vector<bool>{true}));
}

TYPED_TEST(DisplayReadinessTest, DetachingThePlayerEndsReadinessAndItsFollowing) {
  auto shown = this->make(this->player);
  this->engine->setReadyForDisplay(this->player, true);
  this->loop.runUntilIdle();
  shown->setPlayer(nullptr);
  EXPECT_FALSE(shown->isReadyForDisplay());
  // Toggled after the detachment, so a view still following the old player would add entries to
  // the log.
  this->engine->setReadyForDisplay(this->player, false);
  this->engine->setReadyForDisplay(this->player, true);
  this->loop.runUntilIdle();
  EXPECT_EQ(this->seen, (std::vector<bool>{true, false}));
  // The count shows that the observer itself is gone, not just that its changes are ignored.
  EXPECT_EQ(this->player->readyForDisplay.observerCount(), 0u);
}

TYPED_TEST(DisplayReadinessTest, APendingFrameOfAReplacedPlayerIsNotShown) {
  auto shown = this->make(this->player);
  this->engine->setReadyForDisplay(this->player, true);  // drawing pending
  auto other = AVPlayer::player();
  shown->setPlayer(other);
  this->loop.runUntilIdle();
  // The pending job belongs to the old player, and the new one hasn't become ready, so it must not
  // turn the view ready.
  EXPECT_FALSE(shown->isReadyForDisplay());
  EXPECT_TRUE(this->seen.empty());

  // Shows that the view does follow its new player, and that the empty log above isn't due to a
  // dead observer.
  this->engine->setReadyForDisplay(other, true);
  this->loop.runUntilIdle();
  EXPECT_EQ(this->seen, (std::vector<bool>{true}));
}

TYPED_TEST(DisplayReadinessTest, ReadinessLostBeforeTheFrameIsDrawnNeverShows) {
  auto shown = this->make(this->player);
  this->engine->setReadyForDisplay(this->player, true);
  this->engine->setReadyForDisplay(this->player, false);
  this->loop.runUntilIdle();
  // Even a short true followed by false would be wrong: the view never became ready, so observers
  // must see no change.
  EXPECT_TRUE(this->seen.empty());
}

TYPED_TEST(DisplayReadinessTest, APendingFrameOutlivingItsOwnerIsDropped) {
  auto shown = this->make(this->player);
  this->engine->setReadyForDisplay(this->player, true);
  // Ends the test's own observation first, so what remains on the player afterwards can only come
  // from the view.
  this->observation.invalidate();
  shown.reset();
  this->loop.runUntilIdle();  // must not touch the destroyed object
  EXPECT_EQ(this->player->readyForDisplay.observerCount(), 0u);
}

}  // namespace
