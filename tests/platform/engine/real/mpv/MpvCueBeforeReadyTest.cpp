// A paused local item's first cue, at 0 s, reaches the legible output: mpv shows it before the
// item plays (before the item is ready, when readiness waits on more than mpv's load), and it
// is delivered once the item plays at the latest. In real time, so that no cue is passed
// between two of mpv's reports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/engine/real/RealPlaybackFixture.h"

namespace {

class MpvCueBeforeReadyTest : public RealPlaybackFixture {
 protected:
  MpvCueBeforeReadyTest() : RealPlaybackFixture(Engine::Real, Pace::RealTime) {}

  void SetUp() override {
    folder = "/tmp/kavri-cue-at-zero-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    subtitles = folder + "/at-zero.vtt";
    std::ofstream(subtitles) << "WEBVTT\n\n00:00.000 --> 00:01.000\nFrom the first frame\n\n"
                                "00:02.000 --> 00:02.500\nLater\n\n";
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  std::string folder;
  std::string subtitles;
};

TEST_F(MpvCueBeforeReadyTest, TheFirstCueOfAPausedItemReachesTheOutputOnceItPlays) {
  auto item = sideloadedItem(subtitles);
  auto output = AVPlayerItemLegibleOutput::make();
  auto log = std::make_shared<LegibleTextLog>();
  output->setDelegate(log, nullptr);
  item->addOutput(output);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  // Paused at its first frame, mpv shows the cue.
  ASSERT_TRUE(waitFor(
      [&] { return playbackOf(item).engineProperty("sub-text") == "From the first frame"; }));
  drainQueuedJobs();
  player->play();
  ASSERT_TRUE(waitFor([&] { return log->texts.size() >= 4; }));
  EXPECT_EQ(log->texts, (std::vector<std::string>{"From the first frame", "", "Later", ""}));
}

}  // namespace
