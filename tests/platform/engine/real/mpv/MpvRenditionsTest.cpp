// An HLS master playlist with audio and subtitle renditions and two variants, served on
// 127.0.0.1, played by the real engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "tests/platform/engine/real/RealPlaybackFixture.h"
#include "tests/support/FolderHttpServer.h"
#include "tests/support/HlsRenditionMedia.h"
#include "tests/support/OriginHttpServer.h"

namespace {

class MpvRenditionsTest : public RealPlaybackFixture {
 protected:
  explicit MpvRenditionsTest(Pace pace = Pace::Untimed) : RealPlaybackFixture(Engine::Real, pace) {}

  void SetUp() override {
    folder = sharedHlsRenditionMedia();
    ASSERT_FALSE(folder.empty()) << "the ffmpeg command could not make the HLS media";
    server = std::make_unique<FolderHttpServer>(folder);
  }

  std::shared_ptr<AVPlayerItem> masterItem() {
    auto url = NSURL::URLWithString(server->urlFor("master.m3u8"));
    return AVPlayerItem::playerItemWithURL(*url);
  }

  // A player with the item once it is ready (fails the test otherwise).
  std::shared_ptr<AVPlayer> readyPlayer(const std::shared_ptr<AVPlayerItem>& item) {
    recordNotification(AVPlayerItemDidPlayToEndTimeNotification, item);
    recordNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item);
    auto player = settledPlayer(item);
    EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    return player;
  }

  static std::shared_ptr<AVMediaSelectionGroup> group(const std::shared_ptr<AVPlayerItem>& item,
                                                      const AVMediaCharacteristic& kind) {
    return item->asset()->mediaSelectionGroupForMediaCharacteristic(kind);
  }

  // Seeks exactly to `seconds` and waits for the seek to land.
  void seekTo(const std::shared_ptr<AVPlayer>& player, double seconds) {
    bool landed = false;
    player->seekToTime(CMTimeMakeWithSeconds(seconds, 600), kCMTimeZero, kCMTimeZero,
                       [&](bool finished) { landed = finished; });
    ASSERT_TRUE(waitFor([&] { return landed; }));
  }

  // Plays, and waits until the position has passed `seconds`.
  void playPast(const std::shared_ptr<AVPlayer>& player, double seconds) {
    player->play();
    ASSERT_TRUE(waitFor([&] { return CMTimeGetSeconds(player->currentTime()) >= seconds; }));
  }

  // Waits for the end; fails the test when the item fails instead.
  void waitForTheEnd() {
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  }

  // The log of the text a legible output of the item shows.
  static std::shared_ptr<LegibleTextLog> logText(const std::shared_ptr<AVPlayerItem>& item) {
    auto output = AVPlayerItemLegibleOutput::make();
    auto log = std::make_shared<LegibleTextLog>();
    output->setDelegate(log, nullptr);
    item->addOutput(output);
    return log;
  }

  // The texts a legible output showed once playback started (text clears as it starts).
  static std::vector<std::string> cuesShown(const LegibleTextLog& log) {
    std::vector<std::string> shown = log.texts;
    if (!shown.empty() && shown.front().empty()) shown.erase(shown.begin());
    return shown;
  }

  // Plays to the end; fails the test when the item fails instead.
  void playToEnd(const std::shared_ptr<AVPlayer>& player) {
    player->play();
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
    EXPECT_EQ(posted, std::vector<std::string>{AVPlayerItemDidPlayToEndTimeNotification});
  }

  // Requests for files whose name starts with `prefix` ("fr_" for French segments), from the
  // `from`-th request on.
  std::size_t requestsFor(const std::string& prefix, std::size_t from = 0) const {
    const auto requests = server->requests();
    return static_cast<std::size_t>(std::count_if(
        requests.begin() + static_cast<std::ptrdiff_t>(std::min(from, requests.size())),
        requests.end(),
        [&](const std::string& line) { return line.find("GET /" + prefix) != std::string::npos; }));
  }

  std::string folder;
  std::unique_ptr<FolderHttpServer> server;
};

TEST_F(MpvRenditionsTest, RenditionsAreTheSelectionOptionsInThePlaylistsOrder) {
  auto item = masterItem();
  auto player = readyPlayer(item);
  struct Expected {
    AVMediaCharacteristic kind;
    std::vector<std::string> titles;
    std::vector<std::string> languages;
  };
  for (const auto& expected : {
           Expected{AVMediaCharacteristicAudible, {"English", "French"}, {"en", "fr"}},
           Expected{AVMediaCharacteristicLegible, {"English subtitles"}, {"en"}},
       }) {
    auto options = group(item, expected.kind);
    ASSERT_NE(options, nullptr) << expected.kind;
    std::vector<std::string> titles;
    std::vector<std::string> languages;
    for (const auto& option : options->options()) {
      titles.push_back(option->displayName());
      languages.push_back(option->extendedLanguageTag().value_or("-"));
    }
    EXPECT_EQ(titles, expected.titles) << expected.kind;
    EXPECT_EQ(languages, expected.languages) << expected.kind;
  }
  // English plays, no subtitle shows.
  auto selection = item->currentMediaSelection();
  EXPECT_EQ(
      selection->selectedMediaOptionInMediaSelectionGroup(group(item, AVMediaCharacteristicAudible))
          ->displayName(),
      "English");
  EXPECT_EQ(selection->selectedMediaOptionInMediaSelectionGroup(
                group(item, AVMediaCharacteristicLegible)),
            nullptr);
}

// French chosen before playing, or at 1.5 s once the English rendition has been read ahead
// (the reader reads ahead whether or not the player plays):
// French segments are fetched from there on and the item plays to its end.
TEST_F(MpvRenditionsTest, FrenchChosenBeforeOrDuringPlayPlaysToTheEnd) {
  for (const double from : {0.0, 1.5}) {
    SCOPED_TRACE(from);
    posted.clear();
    const std::size_t start = server->requests().size();
    auto item = masterItem();
    auto player = readyPlayer(item);
    // Paused at `from`, the reader has read ahead in English already.
    if (from > 0) seekTo(player, from);
    const std::size_t before = server->requests().size();
    auto audible = group(item, AVMediaCharacteristicAudible);
    ASSERT_NE(audible, nullptr);
    item->selectMediaOption(audible->options().at(1), audible);
    EXPECT_TRUE(waitFor(
        [&] { return playbackOf(item).engineProperty("current-tracks/audio/lang") == "fr"; }));
    playToEnd(player);
    // Every French segment was fetched for this item (the reader may have read the first ones
    // ahead while loading), and French segments were fetched after the choice.
    for (int segment = 0; segment < 5; ++segment) {
      EXPECT_GE(requestsFor("fr_" + std::to_string(segment) + ".ts", start), 1U) << segment;
    }
    EXPECT_GE(requestsFor("fr_", before), 1U);
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// The variant is the highest at or under the peak bit rate, the lowest when none is, the
// highest without a limit.
TEST_F(MpvRenditionsTest, PeakBitRateChoosesTheVariant) {
  struct Case {
    double peak;
    double width;
  };
  for (const auto& [peak, width] :
       {Case{0, 320}, Case{500000, 320}, Case{499999, 160}, Case{100000, 160}}) {
    SCOPED_TRACE(peak);
    posted.clear();
    auto item = masterItem();
    item->setPreferredPeakBitRate(peak);
    auto player = readyPlayer(item);
    EXPECT_EQ(item->presentationSize.get().width, width);
    EXPECT_TRUE(waitFor([&] {
      return playbackOf(item).engineProperty("current-tracks/video/demux-w") ==
             std::to_string(static_cast<int>(width));
    }));
    playToEnd(player);
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// The first time the high variant's playlist is asked for (by mpv's reader, which opens the
// media first) it holds no segment yet, so mpv's reader has the low variant only; the probe
// that describes the item, later, finds both. The item's variants are the master playlist's
// two; the peak bit rate chooses among those mpv can play, and the item plays its picture to
// the end (mpv was told to play a video track it did not have, and showed none, before).
TEST_F(MpvRenditionsTest, AVariantMpvDidNotOpenGivesWayToOneItDid) {
  std::ifstream file(folder + "/high.m3u8");
  const std::string high((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(high.empty());
  OriginHttpServer origin(folder);
  for (const double peak : {0.0, 500000.0, 100000.0}) {
    SCOPED_TRACE(peak);
    posted.clear();
    origin.setFileSequence("high.m3u8",
                           {"#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n", high});
    auto item =
        AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(origin.urlFor("master.m3u8")));
    item->setPreferredPeakBitRate(peak);
    auto player = readyPlayer(item);
    EXPECT_EQ(item->asset()->tracksWithMediaType(AVMediaTypeVideo).size(), 2U);
    EXPECT_EQ(item->presentationSize.get().width, 160);
    EXPECT_TRUE(waitFor(
        [&] { return playbackOf(item).engineProperty("current-tracks/video/demux-w") == "160"; }));
    playToEnd(player);
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// A cue shorter than a frame, between two frames (1.01 to 1.03 s; frames at 1.00 and 1.04 s):
// mpv, which tells the text of the frames it shows, never shows it. It came due, and reaches
// the legible output in its turn, however fast the item plays. A cue from 0 s shows as soon as
// the rendition is chosen, the item paused at its start.
TEST_F(MpvRenditionsTest, ACueBetweenTwoFramesReachesTheLegibleOutput) {
  OriginHttpServer origin(folder);
  origin.setFile("subs_0.vtt",
                 "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n"
                 "00:00.000 --> 00:00.300\nFirst\n\n00:00.500 --> 00:00.900\nHello\n\n");
  origin.setFile("subs_1.vtt",
                 "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n"
                 "00:01.010 --> 00:01.030\nBlink\n\n");
  auto item = AVPlayerItem::playerItemWithURL(*NSURL::URLWithString(origin.urlFor("master.m3u8")));
  auto log = logText(item);
  auto player = readyPlayer(item);
  auto legible = group(item, AVMediaCharacteristicLegible);
  ASSERT_NE(legible, nullptr);
  item->selectMediaOption(legible->options().front(), legible);
  ASSERT_TRUE(waitFor([&] { return !cuesShown(*log).empty(); }));
  EXPECT_EQ(cuesShown(*log), std::vector<std::string>{"First"});
  playToEnd(player);
  EXPECT_EQ(cuesShown(*log), (std::vector<std::string>{"First", "", "Hello", "", "Blink", "",
                                                       "World", "", "Again", ""}));
}

// Items that play in real time, so that a choice made while one plays comes well before its end.
class MpvRenditionsInRealTimeTest : public MpvRenditionsTest {
 protected:
  MpvRenditionsInRealTimeTest() : MpvRenditionsTest(Pace::RealTime) {}
};

// The subtitle rendition's cues reach the legible output as they come due, chosen before play
// or after a seek to 1.5 s. In real time: mpv tells only the latest text, and an item played
// faster than real time can pass a cue between two of its reports.
TEST_F(MpvRenditionsInRealTimeTest, SubtitleRenditionCuesReachTheLegibleOutput) {
  struct Case {
    double from;
    std::vector<std::string> texts;
  };
  for (const auto& [from, texts] :
       {Case{0, {"Hello", "", "World", "", "Again", ""}}, Case{1.5, {"World", "", "Again", ""}}}) {
    SCOPED_TRACE(from);
    posted.clear();
    auto item = masterItem();
    auto log = logText(item);
    auto player = readyPlayer(item);
    if (from > 0) seekTo(player, from);
    auto legible = group(item, AVMediaCharacteristicLegible);
    ASSERT_NE(legible, nullptr);
    item->selectMediaOption(legible->options().front(), legible);
    playToEnd(player);
    EXPECT_EQ(cuesShown(*log), texts);
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// The subtitle rendition chosen at 1 s into play: its next cues reach the legible output.
TEST_F(MpvRenditionsInRealTimeTest, SubtitleRenditionChosenWhilePlayingShowsTheNextCues) {
  auto item = masterItem();
  auto log = logText(item);
  auto player = readyPlayer(item);
  playPast(player, 1.0);
  auto legible = group(item, AVMediaCharacteristicLegible);
  ASSERT_NE(legible, nullptr);
  item->selectMediaOption(legible->options().front(), legible);
  waitForTheEnd();
  EXPECT_EQ(cuesShown(*log), (std::vector<std::string>{"World", "", "Again", ""}));
}

// A peak bit rate set 1 s into play reaches the engine: from then on, mpv reads the variant the
// new limit chooses (the lowest when none is under it), and the item plays to its end in it. A
// lower variant's last segment is fetched after the change; the high variant may have been read
// ahead before the item's limit applied (mpv reads the variant it picks itself while the item
// loads), and the HTTP layer serves bytes it passed on once without a new request.
TEST_F(MpvRenditionsInRealTimeTest, PeakBitRateSetWhilePlayingSwitchesTheVariant) {
  struct Case {
    double before;
    double after;
    double width;
    const char* fetched;  // segment names fetched after the change; null: not checked
  };
  for (const auto& [before, after, width, fetched] :
       {Case{0, 100000, 160, "low_"}, Case{500000, 300000, 160, "low_"},
        Case{200000, 500000, 320, nullptr}}) {
    SCOPED_TRACE(after);
    posted.clear();
    auto item = masterItem();
    item->setPreferredPeakBitRate(before);
    auto player = readyPlayer(item);
    // Both variants are the item's to choose from.
    ASSERT_EQ(item->asset()->tracksWithMediaType(AVMediaTypeVideo).size(), 2U);
    playPast(player, 1.0);
    const std::size_t changed = server->requests().size();
    item->setPreferredPeakBitRate(after);
    EXPECT_EQ(item->presentationSize.get().width, width);
    EXPECT_TRUE(waitFor([&] {
      return playbackOf(item).engineProperty("current-tracks/video/demux-w") ==
             std::to_string(static_cast<int>(width));
    }));
    waitForTheEnd();
    if (fetched) {
      EXPECT_GE(requestsFor(std::string(fetched) + "3.ts", changed), 1U);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
  }
}

}  // namespace
