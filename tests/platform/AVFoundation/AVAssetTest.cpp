/*
 * Checks how an AVAsset loads its tracks, duration and selection groups, and how an AVPlayerItem's
 * media selection builds on them, against a simulated engine whose clock moves when a test moves
 * it. The fixture registers one movie under kMovie, and a test may register other media under the
 * same URL before it makes an asset. Answers arrive as the loop runs, so a test starts a load,
 * advances the loop past the load delay and then reads the synchronous getters. The metadata test
 * at the end works on plain values and needs no engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/AVFoundation/AVAsyncLoading.h"
#include "platform/AVFoundation/AVMutableMetadataItem.h"
#include "tests/support/SimEngineFixture.h"

using namespace std::chrono_literals;

namespace {

const std::string kMovie = "https://media.example/movie.m3u8";

class AVAssetTest : public SimEngineFixture {
 protected:
  // The order of the calls matters: defaultTrack() follows the French audio and makes that track
  // the default, not the English one. The last text() has neither language nor name, for the tests
  // of missing tags and metadata. One video, two audio and two text tracks give the count of 5
  // that tests compare with. The base SetUp is not called, so the engine must exist before this
  // runs.
  void SetUp() override {
    engine->add(kMovie, SimMedia()
                            .duration(42)
                            .video(1920, 1080)
                            .audio("en", "English")
                            .audio("fr", "Français")
                            .defaultTrack()
                            .text("en", "English CC")
                            .text()
                            .loadDelay(300ms));
  }
};

// Loads three values one after the other and sums them up in one string, so that a test can
// compare a whole load at once. The asset is taken by value: the coroutine's frame then owns a
// reference to it for as long as the task is suspended.
Task<std::string> describe(std::shared_ptr<AVAsset> asset) {
  auto video = co_await awaitTracksWithMediaType(asset, AVMediaTypeVideo);
  auto group =
      co_await awaitMediaSelectionGroupForMediaCharacteristic(asset, AVMediaCharacteristicAudible);
  auto duration = co_await awaitDuration(asset);
  if (video.error || group.error || duration.error) co_return "error " + video.error->domain;
  // The group is dereferenced here, so the media needs an audible group. The cast drops fractions
  // of a second: the fixture's 42 s movie gives "1 video, 2 audio, 42 s".
  co_return std::to_string(video.value.size()) + " video, " +
      std::to_string(group.value->options().size()) + " audio, " +
      std::to_string(static_cast<int>(CMTimeGetSeconds(duration.value))) + " s";
}

// Pins the delay to the millisecond: at 299 ms the task is open and the duration still invalid, at
// 300 ms everything is there. The three loads in describe must share one probe, hence the probe
// count of 1.
TEST_F(AVAssetTest, LoadsAfterTheProbeDelayAndOnlyOnce) {
  auto asset = assetFor(kMovie);
  auto task = describe(asset);
  loop.advance(299ms);
  EXPECT_FALSE(task.isDone());
  EXPECT_TRUE(CMTIME_IS_INVALID(asset->duration()));
  loop.advance(1ms);
  ASSERT_TRUE(task.isDone());
  EXPECT_EQ(task.result(), "1 video, 2 audio, 42 s");
  EXPECT_EQ(engine->probeCount(kMovie), 1);
  EXPECT_EQ(asset->tracks().size(), 5U);
  EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).front()->naturalSize(),
            CGSizeMake(1920, 1080));
}

TEST_F(AVAssetTest, LoadsFailOnDemandWithTheError) {
  // Takes the place of the movie that SetUp registered. It has to come before assetFor, and it
  // sets no load delay, so running the loop until idle is enough to finish the load.
  engine->add(kMovie, SimMedia().failWith(-1008, "resource unavailable", "NSURLErrorDomain"));
  auto asset = assetFor(kMovie);
  auto task = describe(asset);
  loop.runUntilIdle();
  ASSERT_TRUE(task.isDone());
  EXPECT_EQ(task.result(), "error NSURLErrorDomain");
  EXPECT_FALSE(asset->isPlayable());
  EXPECT_EQ(asset->loadError()->code, -1008);
}

TEST_F(AVAssetTest, CompletionsNeverRunInsideTheCall) {
  auto asset = assetFor(kMovie);
  // Loads the asset first. The calls below then find their values at hand, which is the case where
  // a completion could most easily slip into the call itself.
  asset->loadValuesAsynchronously([](NSErrorPtr) {});
  loop.advance(1s);
  ASSERT_TRUE(asset->isLoaded());
  std::vector<std::string> log;
  asset->loadTracksWithMediaType(AVMediaTypeAudio, [&](AVAsset::Tracks tracks, NSErrorPtr) {
    log.push_back("tracks " + std::to_string(tracks.size()));
  });
  asset->loadDuration([&](CMTime, NSErrorPtr) { log.push_back("duration"); });
  log.push_back("returned");
  loop.runUntilIdle();
  // "returned" comes first although both values were already loaded, and the two completions
  // follow in the order of their calls. Callers may rely on a load function returning before its
  // completion runs.
  EXPECT_EQ(log, (std::vector<std::string>{"returned", "tracks 2", "duration"}));
}

TEST_F(AVAssetTest, SelectionGroupsDescribeTheTracks) {
  auto asset = assetFor(kMovie);
  // The text that describe builds is not read here; it serves to load the asset. One second covers
  // the 300 ms delay, after which the synchronous group getters have an answer.
  auto task = describe(asset);
  loop.advance(1s);
  auto audible = asset->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicAudible);
  auto legible = asset->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  ASSERT_NE(audible, nullptr);
  ASSERT_NE(legible, nullptr);
  ASSERT_EQ(audible->options().size(), 2U);
  const auto& french = audible->options()[1];
  EXPECT_EQ(french->extendedLanguageTag(), "fr");
  EXPECT_EQ(french->displayName(), "Français");
  ASSERT_EQ(french->commonMetadata().size(), 1U);
  EXPECT_EQ(french->commonMetadata()[0]->stringValue(), "Français");
  // The default is the second option, because the media marks the French track and not the first
  // one. A group with a default that must keep a choice (audible) stands against one with no
  // default that may be empty (legible).
  EXPECT_EQ(audible->defaultOption(), french);
  EXPECT_FALSE(audible->allowsEmptySelection());
  ASSERT_EQ(legible->options().size(), 2U);
  // The text track without language or name still becomes an option, but with no language tag and
  // with empty metadata, not with empty strings.
  EXPECT_EQ(legible->options()[1]->extendedLanguageTag(), std::nullopt);
  EXPECT_TRUE(legible->options()[1]->commonMetadata().empty());
  EXPECT_EQ(legible->defaultOption(), nullptr);
  EXPECT_TRUE(legible->allowsEmptySelection());
  EXPECT_TRUE(legible->options()[0]->hasMediaCharacteristic(AVMediaCharacteristicLegible));
}

TEST_F(AVAssetTest, MediaWithoutGroupsAnswersNullWithoutError) {
  engine->add(kMovie, SimMedia().duration(5).video(640, 360).audio("en").withoutSelectionGroups());
  auto asset = assetFor(kMovie);
  // The optional tells a completion that never ran from one that ran with a wrong answer: without
  // a call it stays empty and the comparison fails.
  std::optional<std::pair<bool, bool>> answer;
  asset->loadMediaSelectionGroupForMediaCharacteristic(
      AVMediaCharacteristicAudible,
      [&](std::shared_ptr<AVMediaSelectionGroup> group, NSErrorPtr error) {
        // A missing group is a valid answer, so both pointers must be null. Code that awaits a
        // group has to check the group itself and not just the error.
        answer = std::make_pair(group == nullptr, error == nullptr);
      });
  loop.runUntilIdle();
  EXPECT_EQ(answer, std::make_pair(true, true));
}

TEST_F(AVAssetTest, ItemMediaSelectionStartsAtDefaultsAndFollowsChoices) {
  auto item = itemFor(kMovie);
  auto player = AVPlayer::playerWithPlayerItem(item);
  loop.advance(1s);
  auto asset = item->asset();
  auto audible = asset->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicAudible);
  auto legible = asset->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
  // Asks the item for its current selection on every call, so each check sees the choice just made
  // and not a selection object fetched earlier.
  auto selected = [&](const std::shared_ptr<AVMediaSelectionGroup>& group) {
    return item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
  };
  EXPECT_EQ(selected(audible), audible->options()[1]);
  EXPECT_EQ(selected(legible), nullptr);

  item->selectMediaOption(legible->options()[0], legible);
  item->selectMediaOption(audible->options()[0], audible);
  EXPECT_EQ(selected(legible), legible->options()[0]);
  EXPECT_EQ(selected(audible), audible->options()[0]);
  // An option of another group is ignored.
  item->selectMediaOption(audible->options()[1], legible);
  EXPECT_EQ(selected(legible), legible->options()[0]);
  // A null option turns the subtitles off, which the legible group permits because it allows an
  // empty selection.
  item->selectMediaOption(nullptr, legible);
  EXPECT_EQ(selected(legible), nullptr);
  // The automatic choice drops the explicit English one and goes back to the media's default,
  // French, at index 1.
  item->selectMediaOptionAutomaticallyInMediaSelectionGroup(audible);
  EXPECT_EQ(selected(audible), audible->options()[1]);
  // The item still lists all five tracks with no subtitle selected: a choice does not change the
  // number of tracks.
  EXPECT_EQ(item->tracks.get().size(), 5U);
}

// The engine holds a ready item's picture until its subtitles are chosen: only a choice of
// subtitles counts (an audio choice or an option of another group does not), and a reset of
// the selection makes them the media's defaults again.
TEST_F(AVAssetTest, TheSubtitlesCountAsChosenOnceTheLegibleChoiceIsMade) {
  // One way to act on a ready item, and whether it must count as a choice of subtitles. The name
  // shows up in the trace of a failed case.
  struct Case {
    const char* name;
    std::function<void(AVPlayerItem&, const AVAsset&)> act;
    bool chosen;
  };
  // The cases capture this lambda by reference, so it has to be declared before them and live
  // until the loop below is done.
  auto group = [](const AVAsset& asset, const AVMediaCharacteristic& characteristic) {
    return asset.mediaSelectionGroupForMediaCharacteristic(characteristic);
  };
  const std::vector<Case> cases = {
      {"nothing", [](AVPlayerItem&, const AVAsset&) {}, false},
      {"an audio option",
       [&](AVPlayerItem& item, const AVAsset& asset) {
         auto audible = group(asset, AVMediaCharacteristicAudible);
         item.selectMediaOption(audible->options()[0], audible);
       },
       false},
      {"an option of another group",
       [&](AVPlayerItem& item, const AVAsset& asset) {
         item.selectMediaOption(group(asset, AVMediaCharacteristicAudible)->options()[0],
                                group(asset, AVMediaCharacteristicLegible));
       },
       false},
      {"an audio track disabled",
       [](AVPlayerItem& item, const AVAsset&) {
         // Goes through the item's tracks and not through a selection group. Audio tracks are
         // picked by media type, so the subtitle choice stays untouched.
         for (const auto& track : item.tracks.get()) {
           if (track->assetTrack()->mediaType() == AVMediaTypeAudio) track->setEnabled(false);
         }
       },
       false},
      {"a subtitle option",
       [&](AVPlayerItem& item, const AVAsset& asset) {
         auto legible = group(asset, AVMediaCharacteristicLegible);
         item.selectMediaOption(legible->options()[1], legible);
       },
       true},
      {"no subtitles",
       [&](AVPlayerItem& item, const AVAsset& asset) {
         item.selectMediaOption(nullptr, group(asset, AVMediaCharacteristicLegible));
       },
       true},
      {"subtitles chosen automatically",
       [&](AVPlayerItem& item, const AVAsset& asset) {
         item.selectMediaOptionAutomaticallyInMediaSelectionGroup(
             group(asset, AVMediaCharacteristicLegible));
       },
       true},
      {"a subtitle track disabled",
       [](AVPlayerItem& item, const AVAsset&) {
         for (const auto& track : item.tracks.get()) {
           // Picks tracks by characteristic and so reaches both text tracks. Disabling subtitles
           // this way counts as a choice, just like selecting the null option.
           if (track->assetTrack()->hasMediaCharacteristic(AVMediaCharacteristicLegible)) {
             track->setEnabled(false);
           }
         }
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = itemFor(kMovie);
    // An item becomes ready to play once a player has it, so the player is kept for the whole pass
    // although nothing calls it.
    auto player = AVPlayer::playerWithPlayerItem(item);
    loop.advance(1s);
    ASSERT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
    EXPECT_FALSE(item->legibleChoiceMade()) << "the media's defaults at first";
    c.act(*item, *item->asset());
    EXPECT_EQ(item->legibleChoiceMade(), c.chosen);
    // The reset runs after every case, also after those that made no choice, and must lead to the
    // same state each time.
    item->resetMediaSelection();
    EXPECT_FALSE(item->legibleChoiceMade()) << "the defaults again";
  }
}

TEST(AVMetadataItemTest, TypedValuesKeysAndFiltering) {
  auto title = AVMetadataItem::make(AVMetadataCommonIdentifierTitle, std::string("Big"), "und");
  auto art = AVMetadataItem::make(AVMetadataCommonIdentifierArtwork, AVMetadataData{1, 2, 3});
  auto mutableItem = AVMutableMetadataItem::metadataItem();
  mutableItem->setIdentifier(AVMetadataIdentifieriTunesMetadataTrackSubTitle);
  mutableItem->setValue(std::string("Sub"));
  // The copy is taken between two assignments: it must keep "Sub" when the original changes to
  // "changed later".
  auto copy = mutableItem->copy();
  mutableItem->setValue(std::string("changed later"));

  EXPECT_EQ(title->stringValue(), "Big");
  // A value answers to its own type alone: a string has no data value, and the artwork's bytes
  // below have no string value.
  EXPECT_EQ(title->dataValue(), std::nullopt);
  EXPECT_EQ(title->commonKey(), AVMetadataCommonKeyTitle);
  EXPECT_EQ(title->extendedLanguageTag(), "und");
  EXPECT_EQ(art->dataValue(), (AVMetadataData{1, 2, 3}));
  EXPECT_EQ(art->stringValue(), std::nullopt);
  EXPECT_EQ(copy->stringValue(), "Sub");
  EXPECT_EQ(copy->keySpace(), AVMetadataKeySpaceiTunes);
  // The iTunes identifier gives the item a key space but no common key, while the title's common
  // identifier gives it one.
  EXPECT_EQ(copy->commonKey(), std::nullopt);
  auto titles =
      AVMetadataItem::metadataItemsFromArray({art, title, copy}, AVMetadataCommonIdentifierTitle);
  // Filtering keeps the items whose identifier matches, here one of three. The comparison is
  // between pointers, so the result must hold the same object and not an equal one.
  EXPECT_EQ(titles, (std::vector<std::shared_ptr<AVMetadataItem>>{title}));
}

}  // namespace
