/*
 * Builds compositions from spans of other assets' tracks and checks their timing, their refusals
 * and their playback. SetUp loads a 20 s movie and a 20 s subtitle asset completely, because the
 * tests fetch source tracks synchronously. Each test then adds empty tracks to a new composition
 * and inserts source spans into them; the composition's duration follows from those spans. The
 * last test hands the result to a player and records the cues that come out.
 */
#include <gtest/gtest.h>

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "tests/support/SimEngineFixture.h"

namespace {

const std::string kMovie = "https://media.example/movie.mp4";
const std::string kSubs = "https://media.example/subs.vtt";

class AVMutableCompositionTest : public SimEngineFixture {
 protected:
  void SetUp() override {
    engine->add(kMovie, SimMedia().duration(20).video(1280, 720).audio("en"));
    // One cue from second 1 to second 2, which gives the playback test a start and an end to
    // observe.
    engine->add(kSubs, SimMedia().duration(20).text("en").cue(1, 2, "Hi"));
    movie = assetFor(kMovie);
    subs = assetFor(kSubs);
    movie->loadValuesAsynchronously([](NSErrorPtr) {});
    subs->loadValuesAsynchronously([](NSErrorPtr) {});
    // Both loads finish here; without this, the track lookups in the tests would have no tracks to
    // return.
    loop.runUntilIdle();
  }

  std::shared_ptr<AVURLAsset> movie;
  std::shared_ptr<AVURLAsset> subs;
};

TEST_F(AVMutableCompositionTest, InsertsSpansAndGrowsTheDuration) {
  auto composition = AVMutableComposition::composition();
  // A composition has no media of its own to probe, so it counts as loaded without a run of the
  // loop.
  EXPECT_TRUE(composition->isLoaded());
  EXPECT_EQ(composition->duration(), kCMTimeZero);
  auto video = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
  auto text = composition->addMutableTrackWithMediaType(AVMediaTypeText);
  EXPECT_EQ(video->trackID(), 1);
  EXPECT_EQ(text->trackID(), 2);
  // The second argument asks for a specific track ID; 2 already belongs to the text track, so no
  // track is made.
  EXPECT_EQ(composition->addMutableTrackWithMediaType(AVMediaTypeAudio, 2), nullptr);

  auto source = movie->tracksWithMediaType(AVMediaTypeVideo).front();
  NSErrorPtr error;
  ASSERT_TRUE(video->insertTimeRange(CMTimeRangeMake(kCMTimeZero, CMTimeMake(10, 1)), source,
                                     kCMTimeZero, &error));
  EXPECT_EQ(error, nullptr);
  // Inserting at the start pushes what was there later.
  ASSERT_TRUE(video->insertTimeRange(CMTimeRangeMake(CMTimeMake(15, 1), CMTimeMake(5, 1)), source,
                                     kCMTimeZero, &error));
  // The first insert fills 0 to 10 s, the second puts source seconds 15 to 20 in front of it: 5 +
  // 10 = 15 s.
  EXPECT_EQ(composition->duration(), CMTimeMake(15, 1));
  // The earlier span is now the second segment and starts where the 5 inserted seconds end.
  EXPECT_EQ(video->segments()[1].target.start, CMTimeMake(5, 1));
  EXPECT_EQ(video->naturalSize(), CGSizeMake(1280, 720));
  EXPECT_EQ(composition->tracks().size(), 2U);
  EXPECT_EQ(composition->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible),
            nullptr);
}

TEST_F(AVMutableCompositionTest, InsertFailsWithAnErrorAndChangesNothing) {
  auto composition = AVMutableComposition::composition();
  auto video = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
  auto source = movie->tracksWithMediaType(AVMediaTypeVideo).front();
  auto audio = movie->tracksWithMediaType(AVMediaTypeAudio).front();
  struct Case {
    const char* what;
    CMTimeRange range;
    std::shared_ptr<AVAssetTrack> track;
    CMTime at;
  };
  const CMTimeRange whole = CMTimeRangeMake(kCMTimeZero, CMTimeMake(20, 1));
  // Each row spoils one argument and keeps the others usable, so a refusal points to that
  // argument. The range past the end starts at 10 s and lasts 11 s, reaching 21 s in a 20 s
  // source.
  const Case cases[] = {
      {"no source", whole, nullptr, kCMTimeZero},
      {"other media type", whole, audio, kCMTimeZero},
      {"past the source's end", CMTimeRangeMake(CMTimeMake(10, 1), CMTimeMake(11, 1)), source,
       kCMTimeZero},
      {"empty range", CMTimeRangeMake(kCMTimeZero, kCMTimeZero), source, kCMTimeZero},
      {"invalid range", kCMTimeRangeInvalid, source, kCMTimeZero},
      {"indefinite duration", CMTimeRangeMake(kCMTimeZero, kCMTimeIndefinite), source, kCMTimeZero},
      {"negative insertion time", whole, source, CMTimeMake(-1, 1)},
      {"invalid insertion time", whole, source, kCMTimeInvalid},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so an error left by the previous row can't satisfy the checks.
    NSErrorPtr error;
    EXPECT_FALSE(video->insertTimeRange(c.range, c.track, c.at, &error)) << c.what;
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(error->domain, "AVFoundationErrorDomain") << c.what;
    EXPECT_TRUE(error->localizedFailureReason.has_value()) << c.what;
  }
  // All rows work on the same track, so a single check after the loop shows that no refused insert
  // left a segment behind.
  EXPECT_TRUE(video->segments().empty());
  EXPECT_EQ(composition->duration(), kCMTimeZero);
}

TEST_F(AVMutableCompositionTest, PlaysWithTheCuesOfItsEnabledTextTracks) {
  auto composition = AVMutableComposition::composition();
  auto video = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
  auto text = composition->addMutableTrackWithMediaType(AVMediaTypeText);
  const CMTimeRange whole = CMTimeRangeMake(kCMTimeZero, CMTimeMake(20, 1));
  ASSERT_TRUE(video->insertTimeRange(whole, movie->tracksWithMediaType(AVMediaTypeVideo).front(),
                                     kCMTimeZero));
  ASSERT_TRUE(text->insertTimeRange(whole, subs->tracksWithMediaType(AVMediaTypeText).front(),
                                    kCMTimeZero));

  auto item = AVPlayerItem::playerItemWithAsset(composition);
  struct Sink : AVPlayerItemLegibleOutputPushDelegate {
    void legibleOutput(const std::shared_ptr<AVPlayerItemLegibleOutput>&,
                       const std::vector<std::shared_ptr<NSAttributedString>>& strings,
                       const std::vector<std::shared_ptr<void>>&, CMTime time) override {
      // Keeps three characters of the time, so 1.000000 becomes "1.0". That is enough for times
      // below ten seconds. An empty list of strings, which marks the end of a cue, leaves nothing
      // after the colon.
      lines.push_back(std::to_string(CMTimeGetSeconds(time)).substr(0, 3) + ":" +
                      (strings.empty() ? "" : strings[0]->string()));
    }
    std::vector<std::string> lines;
  };
  // Held by the test for its whole length, because the output keeps only a weak reference to its
  // delegate.
  auto sink = std::make_shared<Sink>();
  auto output = AVPlayerItemLegibleOutput::make();
  output->setDelegate(sink, &DispatchQueue::main());
  item->addOutput(output);
  auto player = AVPlayer::playerWithPlayerItem(item);
  player->play();
  loop.advance(std::chrono::seconds(3));
  EXPECT_EQ(item->duration.get(), CMTimeMake(20, 1));
  // One delivery when the cue starts and one with no strings when it ends; the remaining second
  // brings nothing new.
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"1.0:Hi", "2.0:"}));
  // Back into the cue it shows again; a disabled text track shows nothing.
  player->seekToTime(CMTimeMake(1500, 1000));
  loop.advance(std::chrono::milliseconds(100));
  // The text track was added second, so it is at index 1. Playback has run 100 ms since the seek,
  // which puts the clearing delivery at 1.6 s.
  item->tracks.get()[1]->setEnabled(false);
  loop.advance(std::chrono::seconds(3));
  // No further line appears at 2.0, since the text was already cleared when the track was
  // disabled.
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"1.0:Hi", "2.0:", "1.5:Hi", "1.6:"}));
}

}  // namespace
