#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVVideoComposition.h"
#include "platform/CoreImage/CIFilter.h"
#include "platform/Foundation/NSHTTPCookie.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/RunProgram.h"

namespace {

constexpr double kFrame = 1.0 / 25;

double seconds(CMTime time) {
  return CMTimeGetSeconds(time);
}

class MpvPlaybackTest : public RealPlaybackFixture {
 protected:
  // A player with the item, once the item is ready to play (fails the test otherwise).
  std::shared_ptr<AVPlayer> readyPlayer(const std::shared_ptr<AVPlayerItem>& item) {
    auto player = settledPlayer(item);
    EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay)
        << (item->error() ? item->error()->description() : "");
    return player;
  }

  // Seeks and waits for the completion; answers `finished`.
  std::optional<bool> seekAndWait(const std::shared_ptr<AVPlayer>& player, double to,
                                  CMTime tolerance) {
    std::optional<bool> finished;
    player->seekToTime(CMTimeMakeWithSeconds(to, 1000), tolerance, tolerance,
                       [&finished](bool done) { finished = done; });
    EXPECT_TRUE(waitFor([&] { return finished.has_value(); }));
    return finished;
  }
};

TEST_F(MpvPlaybackTest, ClipBecomesReadyWithItsDurationSizeTracksAndRanges) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);

  EXPECT_NEAR(seconds(item->duration.get()), RealTestMedia::kClipSeconds, 0.05);
  EXPECT_EQ(item->presentationSize.get(), (CGSize{media.kWidth, media.kHeight}));
  EXPECT_EQ(item->tracks.get().size(), 4U);
  EXPECT_FALSE(item->playbackBufferEmpty.get());
  EXPECT_TRUE(item->playbackLikelyToKeepUp.get());
  ASSERT_EQ(item->seekableTimeRanges.get().size(), 1U);
  EXPECT_NEAR(seconds(CMTimeRangeGetEnd(item->seekableTimeRanges.get().front())),
              RealTestMedia::kClipSeconds, 0.05);
  EXPECT_EQ(item->error(), nullptr);
  EXPECT_TRUE(waitFor([&] { return player->readyForDisplay.get(); }));
  // Nothing plays until the player is told to.
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusPaused);
  EXPECT_EQ(playbackOf(item).engineProperty("pause"), "yes");
}

TEST_F(MpvPlaybackTest, PlayingReachesTheEndAndThePlayerPauses) {
  auto item = itemForPath(media.clip);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  auto player = readyPlayer(item);
  player->play();
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusPlaying);

  ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  EXPECT_EQ(player->rate.get(), 0.0F);
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusPaused);
  EXPECT_NEAR(seconds(player->currentTime()), RealTestMedia::kClipSeconds, 2 * kFrame);
}

// An item played to its end is at its end, at any rate, wherever mpv's last frame began.
TEST_F(MpvPlaybackTest, AtTheEndThePositionIsTheItemsEnd) {
  for (const float rate : {1.0F, 0.5F}) {
    auto item = itemForPath(media.clip);
    posted.clear();
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    auto player = readyPlayer(item);
    player->setRate(rate);
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); })) << rate;
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), RealTestMedia::kClipSeconds) << rate;
  }
}

TEST_F(MpvPlaybackTest, PlayingAgainAfterTheEndStartsOverFromASeek) {
  auto item = itemForPath(media.clip);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  auto player = readyPlayer(item);
  player->play();
  ASSERT_TRUE(waitFor([&] { return posted.size() == 1; }));

  EXPECT_EQ(seekAndWait(player, 0, kCMTimeZero), true);
  player->play();
  ASSERT_TRUE(waitFor([&] { return posted.size() == 2; }));
  EXPECT_NEAR(seconds(player->currentTime()), RealTestMedia::kClipSeconds, 2 * kFrame);
}

struct SeekCase {
  const char* name;
  double target;
  double toleranceSeconds;
  double landsAt;
};

class MpvSeekTest : public MpvPlaybackTest, public testing::WithParamInterface<SeekCase> {};

// The clip has a keyframe every second: a seek with tolerance lands on the one before when
// the tolerance reaches back to it, and on the target itself when it does not.
TEST_P(MpvSeekTest, SeekLandsWhereItsToleranceAllows) {
  const auto& seekCase = GetParam();
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);

  const CMTime tolerance = CMTimeMakeWithSeconds(seekCase.toleranceSeconds, 1000);
  EXPECT_EQ(seekAndWait(player, seekCase.target, tolerance), true);
  EXPECT_NEAR(seconds(player->currentTime()), seekCase.landsAt, kFrame + 0.001);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, MpvSeekTest,
                         testing::Values(SeekCase{"Exact", 2.5, 0, 2.5},
                                         SeekCase{"ExactEarly", 0.52, 0, 0.52},
                                         SeekCase{"Keyframe", 2.5, 1, 2.0},
                                         SeekCase{"KeyframeOutOfReach", 2.5, 0.1, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReverseCase {
  const char* name;
  float rate;
  std::optional<double> reverseEnd;  // the item's reverse playback end time
  double holdsAt;
};

class MpvReverseTest : public MpvPlaybackTest, public testing::WithParamInterface<ReverseCase> {};

// A local file plays backwards at a negative rate down to its reverse playback end time (the
// start without one) and holds there without an end, as the simulated engine does; a
// positive rate then plays it forwards to its end.
TEST_P(MpvReverseTest, ANegativeRatePlaysBackwardsAndHoldsAtTheReverseEnd) {
  const auto& reverseCase = GetParam();
  auto item = itemForPath(media.clip);
  if (reverseCase.reverseEnd) {
    item->setReversePlaybackEndTime(CMTimeMakeWithSeconds(*reverseCase.reverseEnd, 1000));
  }
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  auto player = readyPlayer(item);
  EXPECT_TRUE(item->canPlayReverse.get());
  EXPECT_TRUE(item->canPlayFastReverse.get());
  EXPECT_TRUE(item->canPlaySlowReverse.get());
  ASSERT_EQ(seekAndWait(player, 3.0, kCMTimeZero), true);

  player->setRate(reverseCase.rate);
  ASSERT_TRUE(waitFor([&] { return playbackOf(item).engineProperty("eof-reached") == "yes"; }));
  drainQueuedJobs();
  EXPECT_NEAR(seconds(player->currentTime()), reverseCase.holdsAt, 2 * kFrame);
  EXPECT_EQ(playbackOf(item).engineProperty("play-dir"), "backward");
  EXPECT_TRUE(posted.empty());

  player->setRate(1.0F);
  ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  EXPECT_NEAR(seconds(player->currentTime()), RealTestMedia::kClipSeconds, 2 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(Rates, MpvReverseTest,
                         testing::Values(ReverseCase{"ToTheStart", -1.0F, std::nullopt, 0.0},
                                         ReverseCase{"FastToTheReverseEndTime", -2.0F, 1.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A local playlist may name segments on a server: mpv keeps reading it on its demuxer thread,
// and the item does not offer reverse playback.
TEST_F(MpvPlaybackTest, ALocalPlaylistKeepsMpvsReaderThreadAndCannotPlayInReverse) {
  std::string directory =
      (std::filesystem::temp_directory_path() / "kavri-playlist-XXXXXX").string();
  ASSERT_NE(mkdtemp(directory.data()), nullptr);
  const std::string playlist = directory + "/clip.m3u8";
  ASSERT_EQ(runFfmpeg({"-i", media.clip, "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                       "-hls_time", "1", "-hls_list_size", "0", playlist}),
            0);
  {
    auto item = itemForPath(playlist);
    auto player = readyPlayer(item);
    EXPECT_FALSE(item->canPlayReverse.get());
    EXPECT_EQ(playbackOf(item).engineProperty("demuxer-thread"), "yes");
  }
  std::filesystem::remove_all(directory);
}

TEST_F(MpvPlaybackTest, ALocalFileIsReadOnMpvsCoreThread) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);
  EXPECT_EQ(playbackOf(item).engineProperty("demuxer-thread"), "no");
}

TEST_F(MpvPlaybackTest, ASeekInterruptedByAnotherCompletesFalseAndTheLastOneLands) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);

  std::vector<std::pair<int, bool>> completions;
  player->seekToTime(CMTimeMakeWithSeconds(1, 1000), kCMTimeZero, kCMTimeZero,
                     [&](bool finished) { completions.emplace_back(1, finished); });
  player->seekToTime(CMTimeMakeWithSeconds(3, 1000), kCMTimeZero, kCMTimeZero,
                     [&](bool finished) { completions.emplace_back(2, finished); });
  ASSERT_TRUE(waitFor([&] { return completions.size() == 2; }));

  EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
  EXPECT_NEAR(seconds(player->currentTime()), 3.0, kFrame + 0.001);
}

TEST_F(MpvPlaybackTest, ASeekPendingWhenTheItemLeavesItsPlayerCompletesFalse) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);

  std::optional<bool> finished;
  player->seekToTime(CMTimeMakeWithSeconds(2, 1000), kCMTimeZero, kCMTimeZero,
                     [&](bool done) { finished = done; });
  player->replaceCurrentItemWithPlayerItem(nullptr);
  ASSERT_TRUE(waitFor([&] { return finished.has_value(); }));
  EXPECT_EQ(finished, false);
}

// The item that goes is gone at once (mpv stops its core in the background); the player's
// new item loads and plays to its end, and only its own end is reported.
TEST_F(MpvPlaybackTest, AnItemReplacedWhilePlayingGoesAndTheNextPlaysToItsEnd) {
  auto first = itemForPath(media.clip);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, first);
  auto player = readyPlayer(first);
  player->play();
  ASSERT_TRUE(waitFor([&] { return player->readyForDisplay.get(); }));

  auto second = itemForPath(media.streamable);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, second);
  std::weak_ptr<AVPlayerItem> gone = first;
  player->replaceCurrentItemWithPlayerItem(second);
  first.reset();
  EXPECT_TRUE(gone.expired());

  ASSERT_TRUE(waitFor([&] { return second->status.get() != AVPlayerItemStatusUnknown; }));
  ASSERT_EQ(second->status.get(), AVPlayerItemStatusReadyToPlay);
  player->play();
  ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
  drainQueuedJobs();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  EXPECT_EQ(playbackOf(second).engineProperty("path"), media.streamable);
}

TEST_F(MpvPlaybackTest, SelectingTheFrenchAudioOptionSwitchesTheAudioTrack) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);
  auto& playback = playbackOf(item);
  EXPECT_TRUE(
      waitFor([&] { return playback.engineProperty("current-tracks/audio/lang") == "eng"; }));

  auto group =
      item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicAudible);
  ASSERT_NE(group, nullptr);
  item->selectMediaOption(group->options().at(1), group);
  EXPECT_TRUE(
      waitFor([&] { return playback.engineProperty("current-tracks/audio/lang") == "fra"; }));
}

TEST_F(MpvPlaybackTest, EmbeddedSubtitleReachesTheLegibleOutputOnceSelected) {
  auto item = itemForPath(media.clip);
  auto output = AVPlayerItemLegibleOutput::make();
  auto log = std::make_shared<LegibleTextLog>();
  output->setDelegate(log, nullptr);
  item->addOutput(output);
  auto player = readyPlayer(item);
  EXPECT_EQ(playbackOf(item).engineProperty("sid"), "no");

  auto group =
      item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  ASSERT_NE(group, nullptr);
  item->selectMediaOption(group->options().front(), group);
  player->play();
  ASSERT_TRUE(waitFor([&] { return log->texts.size() >= 2; }));
  EXPECT_EQ(log->texts, (std::vector<std::string>{"Embedded line", ""}));
}

// A main queue that comes late finds the end and the text's clear waiting together: the text
// goes first, as it came, so that a script that lets the element go at the end has heard it.
TEST_F(MpvPlaybackTest, TheTextsClearComesBeforeTheEndWhenBothWait) {
  auto item = itemForPath(media.clip);
  auto output = AVPlayerItemLegibleOutput::make();
  auto log = std::make_shared<LegibleTextLog>();
  output->setDelegate(log, nullptr);
  item->addOutput(output);
  std::optional<std::size_t> textsAtTheEnd;
  NotificationCenter::defaultCenter().addObserver(
      this, AVPlayerItemDidPlayToEndTimeNotification, item,
      [&](const Notification&) { textsAtTheEnd = log->texts.size(); });
  auto player = readyPlayer(item);
  auto group =
      item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  ASSERT_NE(group, nullptr);
  item->selectMediaOption(group->options().front(), group);
  player->play();
  ASSERT_TRUE(waitFor([&] { return !log->texts.empty(); }));

  // The main queue stays away until mpv has reached the end (it plays on its own threads).
  auto& playback = playbackOf(item);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (playback.engineProperty("eof-reached") != "yes" &&
         std::chrono::steady_clock::now() < bound) {
  }
  ASSERT_EQ(playback.engineProperty("eof-reached"), "yes");
  ASSERT_TRUE(waitFor([&] { return textsAtTheEnd.has_value(); }));
  NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(log->texts, (std::vector<std::string>{"Embedded line", ""}));
  EXPECT_EQ(textsAtTheEnd, 2U);
}

// The component sideloads subtitles by adding the text file's track to a composition of the
// media's video and audio. The composition plays whether or not anything else still holds
// the source assets (the component lets them go once the composition is built).
TEST_F(MpvPlaybackTest, SideloadedWebVttOfACompositionReachesTheLegibleOutput) {
  for (const bool sourcesHeld : {true, false}) {
    auto clip = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media.clip));
    auto subtitles = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media.sideloadedVtt));
    bool loaded = false;
    clip->loadValuesAsynchronously([&](NSErrorPtr) {
      subtitles->loadValuesAsynchronously([&](NSErrorPtr) { loaded = true; });
    });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    auto composition = AVMutableComposition::composition();
    for (const auto& source : {clip->tracksWithMediaType(AVMediaTypeVideo).front(),
                               clip->tracksWithMediaType(AVMediaTypeAudio).front(),
                               subtitles->tracksWithMediaType(AVMediaTypeText).front()}) {
      auto track = composition->addMutableTrackWithMediaType(source->mediaType());
      ASSERT_TRUE(track->insertTimeRange(source->timeRange(), source, kCMTimeZero));
    }
    if (!sourcesHeld) {
      clip.reset();
      subtitles.reset();
    }
    auto item = AVPlayerItem::playerItemWithAsset(composition);
    auto output = AVPlayerItemLegibleOutput::make();
    auto log = std::make_shared<LegibleTextLog>();
    output->setDelegate(log, nullptr);
    item->addOutput(output);
    auto player = readyPlayer(item);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay) << sourcesHeld;
    player->play();

    ASSERT_TRUE(waitFor([&] { return log->texts.size() >= 4; })) << sourcesHeld;
    EXPECT_EQ(log->texts,
              (std::vector<std::string>{"Hello from the side", "", "Second side line", ""}))
        << sourcesHeld;
  }
}

TEST_F(MpvPlaybackTest, DisablingTheSideloadedTrackHidesItsText) {
  auto item = sideloadedItem(media.sideloadedVtt);
  auto player = readyPlayer(item);
  EXPECT_EQ(playbackOf(item).engineProperty("sid"), "2");

  item->tracks.get().back()->setEnabled(false);
  EXPECT_EQ(playbackOf(item).engineProperty("sid"), "no");
}

TEST_F(MpvPlaybackTest, ForwardPlaybackEndTimeEndsTheItemThere) {
  auto item = itemForPath(media.clip);
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  item->setForwardPlaybackEndTime(CMTimeMakeWithSeconds(1.5, 1000));
  auto player = readyPlayer(item);
  player->play();

  ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
  EXPECT_NEAR(seconds(player->currentTime()), 1.5, 2 * kFrame);
}

// A seek to the end bound or past it, while playing (or paused, then played, as the view
// seeks): the item lands at the end bound and ends there, without falling back, as on the
// simulated engine (AVPlayerTest.ASeekToOrPastTheEndLandsThereAndEnds).
TEST_F(MpvPlaybackTest, ASeekToOrPastTheEndLandsThereAndEnds) {
  const double clipEnd = RealTestMedia::kClipSeconds;
  const struct {
    const char* name;
    std::optional<double> forwardEnd;
    double target;
    double landsAt;
    bool pausedDuringTheSeek;
  } cases[] = {
      {"to the media's end", std::nullopt, clipEnd, clipEnd, false},
      {"past the media's end", std::nullopt, 100, clipEnd, false},
      {"to the media's end, paused", std::nullopt, clipEnd, clipEnd, true},
      {"to the forward end time", 1.5, 1.5, 1.5, false},
      {"past the forward end time", 1.5, 2.5, 1.5, false},
      {"past the forward end time, paused", 1.5, 2.5, 1.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = itemForPath(media.clip);
    posted.clear();
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    if (c.forwardEnd) item->setForwardPlaybackEndTime(CMTimeMakeWithSeconds(*c.forwardEnd, 1000));
    auto player = readyPlayer(item);
    player->play();
    if (c.pausedDuringTheSeek) player->pause();
    EXPECT_EQ(seekAndWait(player, c.target, kCMTimeZero), true);
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landsAt);
    if (c.pausedDuringTheSeek) player->play();
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
    drainQueuedJobs();
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
    EXPECT_DOUBLE_EQ(seconds(player->currentTime()), c.landsAt);
    EXPECT_TRUE(waitFor([&] { return playbackOf(item).engineProperty("pause") == "yes"; }));
  }
}

// The reverse playback end time bounds backward playback only: the item starts at time zero,
// as every item does (the component seeks to a crop start itself).
TEST_F(MpvPlaybackTest, ReversePlaybackEndTimeLeavesTheStartAtZero) {
  auto item = itemForPath(media.clip);
  item->setReversePlaybackEndTime(CMTimeMakeWithSeconds(2, 1000));
  auto player = readyPlayer(item);
  EXPECT_TRUE(waitFor([&] { return player->readyForDisplay.get(); }));
  EXPECT_NEAR(seconds(player->currentTime()), 0.0, kFrame + 0.001);
}

TEST_F(MpvPlaybackTest, RateVolumeAndMuteReachTheEngine) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);
  auto& playback = playbackOf(item);

  player->setVolume(0.5F);
  player->setMuted(true);
  player->setRate(2.0F);
  // Half the amplitude: mpv's volume is cubic (MpvSoundLevelTest hears it).
  EXPECT_EQ(playback.engineProperty("volume"), "79.370056");
  EXPECT_EQ(playback.engineProperty("mute"), "yes");
  // The speed and pause reach mpv without the main queue waiting for its core.
  auto reaches = [&](const char* name, const std::string& value) {
    return waitFor([&] { return playback.engineProperty(name) == value; });
  };
  EXPECT_TRUE(reaches("speed", "2.000000"));
  EXPECT_TRUE(reaches("pause", "no"));
  // Beyond what mpv plays (0.01 to 100 times) the nearest rate it can play, not the last one.
  player->setRate(1e9F);
  EXPECT_TRUE(reaches("speed", "100.000000"));
  player->setRate(0.001F);
  EXPECT_TRUE(reaches("speed", "0.010000"));
  player->pause();
  EXPECT_TRUE(reaches("pause", "yes"));
}

// The component filters video with a composition whose handler applies a named Core Image
// filter: the engine runs the same filter as an FFmpeg graph, or nothing for an unknown name,
// whether the composition is there before the item plays or (as the component's filter task
// sets it) arrives while it plays; taking it away again unfilters the picture.
TEST_F(MpvPlaybackTest, TheCompositionsNamedFilterRunsAsAnFfmpegGraph) {
  struct Case {
    std::string filter;
    bool whilePlaying;
    bool filtered;
  };
  for (const Case& c : {Case{"CIColorInvert", false, true}, Case{"CIColorInvert", true, true},
                        Case{"CINoSuchFilter", false, false}}) {
    SCOPED_TRACE(c.filter + (c.whilePlaying ? " set while playing" : " set before"));
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media.clip));
    auto item = AVPlayerItem::playerItemWithAsset(asset);
    auto composition = AVVideoComposition::videoCompositionWithAsset(
        asset, [name = c.filter](AVAsynchronousCIImageFilteringRequest& request) {
          auto filter = CIFilter::filterWithName(name);
          if (!filter) {
            request.finishWithImage(request.sourceImage(), nullptr);
            return;
          }
          filter->setValue(request.sourceImage(), kCIInputImageKey);
          request.finishWithImage(filter->outputImage(), nullptr);
        });
    if (!c.whilePlaying) item->setVideoComposition(composition);
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    posted.clear();
    auto player = readyPlayer(item);
    if (c.whilePlaying) item->setVideoComposition(composition);
    auto filters = [&] { return playbackOf(item).engineProperty("vf").value_or(""); };
    EXPECT_EQ(filters().find("negate") != std::string::npos, c.filtered) << filters();
    if (c.whilePlaying) {
      item->setVideoComposition(nullptr);
      EXPECT_EQ(filters().find("negate"), std::string::npos) << filters();
      item->setVideoComposition(composition);
    }
    // The filtered picture plays to the end like any other.
    player->play();
    EXPECT_TRUE(waitFor([&] { return !posted.empty(); }));
  }
}

struct BadMedia {
  const char* name;
  std::string RealTestMedia::*path;
  std::int64_t code;
};

class MpvBadMediaTest : public MpvPlaybackTest, public testing::WithParamInterface<BadMedia> {};

TEST_P(MpvBadMediaTest, BadMediaFailsTheItemWithAnError) {
  auto item = itemForPath(media.*GetParam().path);
  auto player = AVPlayer::playerWithPlayerItem(item);
  player->play();

  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_NE(item->error(), nullptr);
  EXPECT_EQ(item->error()->domain, "AVFoundationErrorDomain");
  EXPECT_EQ(item->error()->code, GetParam().code);
  EXPECT_FALSE(item->error()->localizedDescription.empty());
  EXPECT_TRUE(item->error()->localizedFailureReason.has_value());
  EXPECT_EQ(player->timeControlStatus.get(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);
}

INSTANTIATE_TEST_SUITE_P(Files, MpvBadMediaTest,
                         testing::Values(BadMedia{"Missing", &RealTestMedia::missing, -11800},
                                         BadMedia{"Corrupt", &RealTestMedia::corrupt, -11828},
                                         BadMedia{"Truncated", &RealTestMedia::truncated, -11828},
                                         BadMedia{"TextFile", &RealTestMedia::text, -11828},
                                         BadMedia{"SubtitleFile", &RealTestMedia::sideloadedVtt,
                                                  -11829}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MpvPlaybackTest, AnUnsupportedSchemeFailsWithoutReachingTheEngine) {
  auto url = NSURL::URLWithString("ftp://127.0.0.1/clip.mp4");
  ASSERT_TRUE(url.has_value());
  auto item = AVPlayerItem::playerItemWithURL(*url);
  auto player = AVPlayer::playerWithPlayerItem(item);

  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_NE(item->error(), nullptr);
  EXPECT_EQ(item->error()->domain, "NSURLErrorDomain");
  EXPECT_EQ(item->error()->code, -1002);
  EXPECT_EQ(item->playback()->currentTime().value, 0);
}

// Nothing listens on port 1 of the loopback interface: the connection is refused at once.
// mpv reads through the HTTP layer, which holds the header fields and cookies and says what
// went wrong.
TEST_F(MpvPlaybackTest, NetworkSourceIsReadThroughTheLayerAndFailsWhenRefused) {
  auto url = NSURL::URLWithString("http://127.0.0.1:1/clip.mp4");
  ASSERT_TRUE(url.has_value());
  AVURLAssetOptions options;
  options[AVURLAssetHTTPHeaderFieldsKey] = std::map<std::string, std::string>{
      {"X-Token", "abc"}, {"User-Agent", "KavriTest/1"}, {"Bad\nName", "x"}, {"X-Split", "a\r\nb"}};
  options[AVURLAssetHTTPCookiesKey] =
      std::vector<NSHTTPCookie>{NSHTTPCookie{"session", "s1", "127.0.0.1", "/", false},
                                NSHTTPCookie{"other", "o1", "example.com", "/", false}};
  auto item = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(*url, options));
  auto player = AVPlayer::playerWithPlayerItem(item);
  ASSERT_TRUE(waitFor([&] { return item->status.get() != AVPlayerItemStatusUnknown; }));
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusFailed);
  ASSERT_NE(item->error(), nullptr);
  EXPECT_EQ(item->error()->domain, "NSURLErrorDomain");
  EXPECT_EQ(item->error()->code, -1004);

  auto& playback = playbackOf(item);
  ASSERT_NE(playback.networkLoad(), nullptr);
  EXPECT_TRUE(playback.networkLoad()->entryURL().starts_with(HttpLayer::shared().address()));
  EXPECT_EQ(playback.engineProperty("http-header-fields").value_or(""), "");
  EXPECT_EQ(playback.engineProperty("user-agent").value_or("").find("KavriTest"),
            std::string::npos);
}

TEST_F(MpvPlaybackTest, DrainsQueuedAfterThePlaybackDiedDoNothing) {
  auto item = itemForPath(media.clip);
  auto player = readyPlayer(item);
  player->play();
  // Events are on their way while the item and its playback go.
  player.reset();
  item.reset();
  drainQueuedJobs();
}

}  // namespace

// Media whose data stops half way through the duration its index states (a download cut
// short) plays what it has, then fails to play to its end: no end is reported and the
// position stays where the data stopped.
class MpvCutShortTest : public RealPlaybackFixture {
 protected:
  MpvCutShortTest() : RealPlaybackFixture(Engine::Real) {}
};

TEST_F(MpvCutShortTest, MediaCutShortFailsToPlayToItsEnd) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kavri-cut-short-" + std::to_string(::getpid()) + ".mp4");
  {
    std::ifstream whole(media.streamable, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  auto item = itemForPath(path.string());
  recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
  recordNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item);
  auto player = settledPlayer(item);
  ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_NEAR(CMTimeGetSeconds(item->duration.get()), RealTestMedia::kClipSeconds, 0.1);
  player->play();

  EXPECT_TRUE(waitFor([&] { return !posted.empty(); }));
  drainQueuedJobs();
  EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemFailedToPlayToEndTimeNotification});
  EXPECT_LT(CMTimeGetSeconds(player->currentTime()), RealTestMedia::kClipSeconds - 0.5);
  std::filesystem::remove(path);
}
