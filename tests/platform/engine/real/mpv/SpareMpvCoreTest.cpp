#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/real/RealEngine.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"

namespace {

// The real engine's spare mpv core: made in the background, given to the next item,
// replaced, and destroyed with the engine.
class SpareMpvCoreTest : public RealPlaybackFixture {
 protected:
  SpareMpvCoreTest() : RealPlaybackFixture(Engine::Real) {}

  RealEngine& engine() { return dynamic_cast<RealEngine&>(MediaEngine::current()); }

  // The spare once it is ready (fails the test when it never is).
  const MpvHandle* readySpare(RealEngine& realEngine) {
    EXPECT_TRUE(waitFor([&] { return realEngine.spareCore() != nullptr; }));
    return realEngine.spareCore();
  }
};

TEST_F(SpareMpvCoreTest, TheNextItemGetsTheSpareAndANewSpareIsMade) {
  const MpvHandle* first = readySpare(engine());
  auto item = itemForPath(media.clip);
  auto player = AVPlayer::playerWithPlayerItem(item);
  // Taken at once; the next one is made after this load, not alongside it.
  EXPECT_EQ(engine().spareCore(), nullptr);
  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));

  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_EQ(playbackOf(item).core(), first);
  // The spare was started with the engine's settings.
  EXPECT_EQ(playbackOf(item).engineProperty("untimed"), "yes");
  EXPECT_EQ(playbackOf(item).engineProperty("path"), media.clip);

  const MpvHandle* second = readySpare(engine());
  EXPECT_NE(second, first);
  auto next = itemForPath(media.streamable);
  auto nextPlayer = settledPlayer(next);
  ASSERT_EQ(next->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_EQ(playbackOf(next).core(), second);
  // The first item's core still plays the first item.
  EXPECT_EQ(playbackOf(item).engineProperty("path"), media.clip);
}

TEST_F(SpareMpvCoreTest, ItemsLoadingTogetherEachGetACoreOfTheirOwn) {
  readySpare(engine());
  const std::vector<std::string> paths = {media.clip, media.streamable, media.clip};
  std::vector<std::shared_ptr<AVPlayerItem>> items;
  std::vector<std::shared_ptr<AVPlayer>> players;
  // All in one main-queue job: only the first finds a spare waiting.
  for (const auto& path : paths) {
    items.push_back(itemForPath(path));
    players.push_back(AVPlayer::playerWithPlayerItem(items.back()));
  }
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(items.begin(), items.end(), [](const auto& item) {
      return item->status.get() != AVPlayerItemStatusUnknown;
    });
  }));

  std::vector<const MpvHandle*> cores;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->status.get(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(playbackOf(items[i]).engineProperty("path"), paths[i]);
    const MpvHandle* core = playbackOf(items[i]).core();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(std::count(cores.begin(), cores.end(), core), 0);
    cores.push_back(core);
  }
}

struct SpareLoadCase {
  const char* name;
  std::string RealTestMedia::*path;
  AVPlayerItemStatus status;
};

class SpareMpvCoreLoadTest : public SpareMpvCoreTest,
                             public testing::WithParamInterface<SpareLoadCase> {};

// A load on the spare core ends as a load on a new core does: ready, or failed with the
// item's error.
TEST_P(SpareMpvCoreLoadTest, ALoadOnTheSpareReportsItsOutcome) {
  const auto& loadCase = GetParam();
  const MpvHandle* spare = readySpare(engine());
  auto item = itemForPath(media.*loadCase.path);
  auto player = settledPlayer(item);

  EXPECT_EQ(playbackOf(item).core(), spare);
  EXPECT_EQ(item->status.get(), loadCase.status);
  if (loadCase.status == AVPlayerItemStatusFailed) {
    ASSERT_NE(item->error(), nullptr);
    EXPECT_FALSE(item->error()->domain.empty());
    EXPECT_NE(item->error()->code, 0);
  } else {
    EXPECT_EQ(item->error(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpareMpvCoreLoadTest,
    testing::Values(SpareLoadCase{"Clip", &RealTestMedia::clip, AVPlayerItemStatusReadyToPlay},
                    SpareLoadCase{"Missing", &RealTestMedia::missing, AVPlayerItemStatusFailed},
                    SpareLoadCase{"Corrupt", &RealTestMedia::corrupt, AVPlayerItemStatusFailed},
                    SpareLoadCase{"Truncated", &RealTestMedia::truncated,
                                  AVPlayerItemStatusFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// An engine that goes away with its spare ready, or while the spare is still being made,
// destroys it (the sanitizers see any leak) without a hang; the installed engine plays on.
TEST_F(SpareMpvCoreTest, AnEngineGoesWithItsSpareReadyOrBeingMade) {
  const MpvHandle* installedSpare = readySpare(engine());
  auto withSpare = std::make_shared<RealEngine>(engine().settings());
  readySpare(*withSpare);
  withSpare.reset();
  auto stillMaking = std::make_shared<RealEngine>(engine().settings());
  stillMaking.reset();

  auto item = itemForPath(media.clip);
  auto player = settledPlayer(item);
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_EQ(playbackOf(item).core(), installedSpare);
}

}  // namespace
