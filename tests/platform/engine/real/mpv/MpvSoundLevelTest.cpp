// What a person hears: the sound mpv plays for an item, written to a WAV file by mpv's own
// file output in place of a sound card, and its level measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "tests/platform/engine/real/HandProbedEngine.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/SoundLevel.h"
#include "tests/support/TemporaryHome.h"

namespace {

// Plays like the real engine, each item's sound going to the WAV file `soundFile` names.
class SoundToFileEngine : public HandProbedEngine {
 public:
  SoundToFileEngine() : HandProbedEngine(kSettings) {}
  std::unique_ptr<MediaPlayback> createPlayback(
      const std::shared_ptr<AVPlayerItem>& item) override {
    MpvPlayback::CoreSource source;
    source.take = [file = soundFile] {
      auto core = MpvPlayback::makeCore(kSettings);
      if (core) {
        core->setString("ao-pcm-file", file);
        core->setString("ao", "pcm");
      }
      return core;
    };
    return std::make_unique<MpvPlayback>(item, kSettings, std::move(source));
  }
  std::string soundFile;

 private:
  static constexpr RealEngineSettings kSettings{.window = false, .audio = false, .untimed = true};
};

class MpvSoundLevelTest : public RealPlaybackFixture {
 protected:
  void SetUp() override { MediaEngine::setCurrent(engine); }

  // The level of the clip's sound (its 440 Hz tone) played at `volume`, muted or not.
  double levelAt(float volume, bool muted) {
    engine->soundFile = home.path() + "/sound-" + std::to_string(++plays) + ".wav";
    auto item = itemForPath(media.clip);
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    auto player = AVPlayer::playerWithPlayerItem(item);
    player->setVolume(volume);
    player->setMuted(muted);
    player->play();
    EXPECT_TRUE(waitFor([&] { return posted.size() == static_cast<std::size_t>(plays); }));
    player->replaceCurrentItemWithPlayerItem(nullptr);
    item.reset();
    drainQueuedJobs();
    // The file's first and last half second left out: mpv's output starts and ends there.
    auto level = soundLevelOfWav(engine->soundFile, 0.5, RealTestMedia::kClipSeconds - 0.5);
    EXPECT_TRUE(level.has_value()) << engine->soundFile << " is no sound file";
    std::printf("volume %.2f%s: %.2f dBFS\n", volume, muted ? " muted" : "", level.value_or(0));
    return level.value_or(0);
  }

  std::shared_ptr<SoundToFileEngine> engine = std::make_shared<SoundToFileEngine>();
  TemporaryHome home;
  int plays = 0;
};

TEST_F(MpvSoundLevelTest, TheVolumeIsALinearGainAndMuteIsSilence) {
  const double full = levelAt(1.0F, false);
  ASSERT_TRUE(std::isfinite(full));
  // Half the amplitude is 6 dB down, a quarter 12 dB.
  EXPECT_NEAR(levelAt(0.5F, false) - full, 20 * std::log10(0.5), 1.5);
  EXPECT_NEAR(levelAt(0.25F, false) - full, 20 * std::log10(0.25), 1.5);
  EXPECT_EQ(levelAt(1.0F, true), -INFINITY);
  EXPECT_EQ(levelAt(0.0F, false), -INFINITY);
}

}  // namespace
