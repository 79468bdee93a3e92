/*
 * Checks what the view reports when its change handlers are called by hand, and which tracks it
 * turns on when the script selects one. The first fixture installs an item, discards the events of
 * loading, and lets a case set the player's state before passing a handler the old value. Player
 * changes are not also delivered by an observer here, so one call gives at most one round of
 * reports. The second fixture sets the selection properties and reads the result back from the
 * item, as a chosen media option or as enabled flags.
 */
#include <gtest/gtest.h>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/UIKit/UIApplication.h"
#include "tests/ios/Video/VideoViewFixture.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMovie = "https://media.example.com/movie.mp4";

// The handlers of track selection, subtitle text, metadata, failures and player state, as
// the observer calls them.
class RCTVideoStateReportsTest : public VideoViewFixture {
 protected:
  // The order matters: the base creates the runtime, view and engine used here, and the media must
  // be known to the engine before the item is installed. The loop then runs until loading has
  // settled, and the events so far are thrown away so that a case compares only its own.
  void SetUp() override {
    VideoViewFixture::SetUp();
    runtime->listenToAll(tag);
    engine->add(kMovie, SimMedia().duration(60).video(1280, 720).audio("en"));
    item = installItem(kMovie);
    loop.runUntilIdle();
    takeEvents();
  }

  // Carries just the previous value, since the handlers read the current one from the player; a
  // case must therefore update the player first. Calls with a plain float have to spell out
  // `old<float>`, because T cannot be deduced through `std::optional` from a float.
  template <class T>
  static ObservedChange<T> old(std::optional<T> value) {
    ObservedChange<T> change;
    change.oldValue = value;
    return change;
  }
  Value target() const { return Value(tag); }

  // The loaded item, kept so that cases can name it in notifications and add access log entries to
  // it.
  std::shared_ptr<AVPlayerItem> item;
};

TEST_F(RCTVideoStateReportsTest, PlayingStateSkipsWaitingAndRepeats) {
  using S = AVPlayerTimeControlStatus;
  auto& player = view->_player;
  // Moves the player to `now` before the call, because the handler compares the player's present
  // status with the `before` it is given.
  const auto report = [&](S now, std::optional<S> before) {
    player->timeControlStatus = now;
    view->handleTimeControlStatusChange(player, old(before));
  };
  report(AVPlayerTimeControlStatusPlaying, AVPlayerTimeControlStatusPaused);
  // Waiting is not a pause: the script goes on seeing the element as playing, so neither this step
  // nor the return from it sends anything.
  report(AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate, AVPlayerTimeControlStatusPlaying);
  report(AVPlayerTimeControlStatusPlaying,
         AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);  // a rebuffer: nothing
  report(AVPlayerTimeControlStatusPlaying, AVPlayerTimeControlStatusPlaying);  // no change
  // Set by hand to show that `isSeeking` in the next report comes from this flag.
  view->_pendingSeek = true;
  // A change without an old value is still reported.
  report(AVPlayerTimeControlStatusPaused, std::nullopt);
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{
                line("onVideoPlaybackStateChanged",
                     Value{{"isPlaying", true}, {"isSeeking", false}, {"target", tag}}),
                line("onVideoPlaybackStateChanged",
                     Value{{"isPlaying", false}, {"isSeeking", true}, {"target", tag}})}));
  EXPECT_FALSE(view->_isPlaying);
}

TEST_F(RCTVideoStateReportsTest, RateAfterAStallAlsoReportsTheResume) {
  auto& player = view->_player;
  view->handlePlaybackStalled(nullptr);
  EXPECT_TRUE(view->_playbackStalled);
  player->setRate(0);
  view->handlePlaybackRateChange(player, old<float>(1.0F));  // still stalled: no resume
  player->setRate(1.0F);
  view->handlePlaybackRateChange(player, old<float>(0.0F));
  // The stall was cleared by the rise to 1.0, so this change sends a rate report alone, with no
  // second resume.
  player->setRate(1.5F);
  view->handlePlaybackRateChange(player, old<float>(1.0F));
  view->handlePlaybackRateChange(player, old<float>(1.5F));  // equal: nothing
  EXPECT_FALSE(view->_playbackStalled);
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{
                line("onPlaybackStalled", Value{{"target", tag}}),
                line("onPlaybackRateChange", Value{{"playbackRate", 0.0}, {"target", tag}}),
                line("onPlaybackRateChange", Value{{"playbackRate", 1.0}, {"target", tag}}),
                line("onPlaybackResume", Value{{"playbackRate", 1.0}, {"target", tag}}),
                line("onPlaybackRateChange", Value{{"playbackRate", 1.5}, {"target", tag}})}));
}

// Clearing the stall must not depend on someone hearing about it. If the flag stayed set, a
// listener added later would be told of a resume from a stall that was long over.
TEST_F(RCTVideoStateReportsTest, ResumeClearsTheStallEvenWithoutListeners) {
  runtime->stopListening(tag, "onPlaybackResume");
  runtime->stopListening(tag, "onPlaybackRateChange");
  view->handlePlaybackStalled(nullptr);
  view->_player->setRate(1.0F);
  view->handlePlaybackRateChange(view->_player, old<float>(0.0F));
  EXPECT_FALSE(view->_playbackStalled);
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{line("onPlaybackStalled", Value{{"target", tag}})});
}

TEST_F(RCTVideoStateReportsTest, VolumeReportsOnlyChanges) {
  auto& player = view->_player;
  view->handleVolumeChange(player, old<float>(1.0F));  // unchanged 1.0
  // The expected value is built from `0.4F` because the volume is a float: its nearest value to
  // 0.4 widens to 0.4000000059604645, which does not equal the double 0.4.
  player->setVolume(0.4F);
  view->handleVolumeChange(player, old<float>(1.0F));
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{
                line("onVolumeChange", Value{{"volume", floatValue(0.4F)}, {"target", tag}})});
}

// The layer loses its player only when the application is in the background and the element may
// not play there. The report is sent in all three cases, detached or not.
TEST_F(RCTVideoStateReportsTest, ExternalPlaybackInTheBackgroundDetachesThePresentation) {
  const struct {
    UIApplicationState state;
    bool playInBackground;
    bool detached;
  } cases[] = {
      {UIApplicationState::Background, false, true},
      {UIApplicationState::Background, true, false},
      {UIApplicationState::Active, false, false},
  };
  for (const auto& c : cases) {
    // Packs the case into one number for the failure message: the state's value times ten, plus 1
    // when background play is allowed.
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.playInBackground);
    // A new layer for each pass: the first case leaves its layer without a player, and the second
    // would otherwise find it already detached.
    view->_playerLayer = AVPlayerLayer::playerLayerWithPlayer(view->_player);
    view->_playInBackground = c.playInBackground;
    UIApplication::sharedApplication().setApplicationState(c.state);
    engine->setExternalPlaybackActive(view->_player, true);
    view->handleExternalPlaybackActiveChange(view->_player, {});
    // The application object is shared by the whole process, so the state is put back before the
    // next pass or test can see it.
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
    EXPECT_EQ(view->_playerLayer->player() == nullptr, c.detached);
    // Only the layer lets go of the player; the view keeps it, so playback can go on elsewhere.
    EXPECT_NE(view->_player, nullptr);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{
                                line("onVideoExternalPlaybackChange",
                                     Value{{"isExternalPlaybackActive", true}, {"target", tag}})});
  }
}

// Of the four items, the binary one and the number are left out and the two strings keep their
// order. A missing identifier is sent as null instead of being omitted.
TEST_F(RCTVideoStateReportsTest, TimedMetadataKeepsTextValues) {
  view->handleTimeMetadataChange({
      AVMetadataItem::make(std::nullopt, AVMetadataValue(std::string("Song"))),
      AVMetadataItem::make(std::nullopt, AVMetadataValue(AVMetadataData{1, 2, 3})),
      AVMetadataItem::make("id3/TIT2", AVMetadataValue(std::string("Title"))),
      AVMetadataItem::make("id3/TLEN", AVMetadataValue(42.0)),
  });
  // A group with no text in it is still reported, with an empty list.
  view->handleTimeMetadataChange(
      {AVMetadataItem::make(std::nullopt, AVMetadataValue(AVMetadataData{9}))});
  EXPECT_EQ(
      takeEvents(),
      (std::vector<std::string>{
          line("onTimedMetadata",
               Value{{"target", tag},
                     {"metadata",
                      Value::array({Value{{"value", "Song"}, {"identifier", nullptr}},
                                    Value{{"value", "Title"}, {"identifier", "id3/TIT2"}}})}}),
          line("onTimedMetadata", Value{{"target", tag}, {"metadata", Value::array()}})}));
}

TEST_F(RCTVideoStateReportsTest, SubtitleTextReportsTheFirstStringOnly) {
  view->handleLegibleOutput({});  // nothing shown: nothing to take away
  view->handleLegibleOutput({NSAttributedString::make("Hello"), NSAttributedString::make("World")});
  // Taking the text away sends one empty string, which tells the script to clear what it drew. The
  // second empty output changes nothing and stays silent.
  view->handleLegibleOutput({});
  view->handleLegibleOutput({});
  // Unlike the other reports compared here, this one carries no `target`.
  EXPECT_EQ(takeEvents(),
            (std::vector<std::string>{
                line("onTextTrackDataChanged", Value{{"subtitleTracks", "Hello"}}),
                line("onTextTrackDataChanged", Value{{"subtitleTracks", ""}})}));
}

TEST_F(RCTVideoStateReportsTest, FailureReportsCarryTheErrorTexts) {
  // The failure reason is left out on purpose: the report must still have the key, with an empty
  // string as its value.
  auto failure = NSError::make("AVFoundationErrorDomain", -11800, "Cannot open", std::nullopt,
                               "Try another file");
  Notification notification{AVPlayerItemFailedToPlayToEndTimeNotification,
                            item,
                            {{AVPlayerItemFailedToPlayToEndTimeErrorKey, failure}}};
  view->handleDidFailToFinishPlaying(&notification);
  // A notification that carries no error produces no event, so the two calls give a single report.
  Notification withoutError{AVPlayerItemFailedToPlayToEndTimeNotification, item, {}};
  view->handleDidFailToFinishPlaying(&withoutError);
  EXPECT_EQ(
      takeEvents(),
      std::vector<std::string>{line(
          "onVideoError", Value{{"error", Value{{"code", -11800},
                                                {"localizedDescription", "Cannot open"},
                                                {"localizedFailureReason", ""},
                                                {"localizedRecoverySuggestion", "Try another file"},
                                                {"domain", "AVFoundationErrorDomain"}}},
                                {"target", tag}})});
}

TEST_F(RCTVideoStateReportsTest, BandwidthReportsTheLastAccessLogEvent) {
  Notification notification{AVPlayerItemNewAccessLogEntryNotification, item, {}};
  view->handleAVPlayerAccess(&notification);  // no log yet: nothing
  AVPlayerItemAccessLogEvent first;
  first.observedBitrate = 1000000;
  AVPlayerItemAccessLogEvent second;
  // The fraction shows that the bitrate is passed on as a double and not rounded. Only this later
  // entry counts: an average of the two would be 1750000.25.
  second.observedBitrate = 2500000.5;
  engine->addAccessLogEvent(item, first);
  engine->addAccessLogEvent(item, second);
  // Empties the record so that the comparison holds only what the direct call below sends, not
  // anything set off by adding the log entries.
  takeEvents();
  view->handleAVPlayerAccess(&notification);
  EXPECT_EQ(takeEvents(),
            std::vector<std::string>{
                line("onVideoBandwidthUpdate", Value{{"bitrate", 2500000.5}, {"target", tag}})});
}

TEST_F(RCTVideoStateReportsTest, CurrentPositionResolvesOrRejects) {
  // A CMTime is a value over a timescale, so 1500/1000 is 1.5 s. The loop must run before the
  // question is asked, or the seek might not have landed yet.
  view->_player->seekToTime(CMTimeMake(1500, 1000));
  loop.runUntilIdle();
  runtime->sendCommand("getCurrentPosition", {tag});
  loop.runUntilIdle();
  // Taking the view out of its parent gives up the player, so the same command is now refused with
  // a code and a message but no error object.
  view->removeFromSuperview();
  runtime->sendCommand("getCurrentPosition", {tag});
  loop.runUntilIdle();
  // Stops the test here if an answer is missing, since the lines below index the list. Promises
  // stand in the order the commands were sent.
  ASSERT_EQ(runtime->promises().size(), 2u);
  EXPECT_EQ(runtime->promises()[0].state, TestRuntime::PromiseState::Resolved);
  EXPECT_EQ(runtime->promises()[0].result, floatValue(1.5F));
  EXPECT_EQ(runtime->promises()[1].state, TestRuntime::PromiseState::Rejected);
  EXPECT_EQ(runtime->promises()[1].code, "PLAYER_NOT_AVAILABLE");
  EXPECT_EQ(runtime->promises()[1].message, "Player is not initialized.");
  EXPECT_EQ(runtime->promises()[1].error, nullptr);
}

// --- Track selection through the view ---

class RCTVideoTrackSelectionTest : public VideoViewFixture {
 protected:
  // Audio options: 0 "en", 1 "fr". Legible options: 0 "en" English, 1 "fr" Francais.
  std::shared_ptr<AVPlayerItem> loadWithTracks() {
    // The order of these calls is the order of the item's tracks: video 0, audio 1 and 2, text 3
    // and 4. The flag lists and the index used in the sideloaded case depend on it.
    engine->add(kMovie, SimMedia()
                            .duration(30)
                            .video(640, 360)
                            .audio("en", "English")
                            .audio("fr", "Francais")
                            .text("en", "English")
                            .text("fr", "Francais"));
    auto item = installItem(kMovie);
    loop.runUntilIdle();
    return item;
  }
  // Position of the item's current option within its group, or -1 when no option is chosen. The
  // media must have options of the given characteristic, because the group is used without a null
  // check.
  static int selected(const std::shared_ptr<AVPlayerItem>& item,
                      const AVMediaCharacteristic& characteristic) {
    auto group = item->asset()->mediaSelectionGroupForMediaCharacteristic(characteristic);
    auto option = item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
    for (std::size_t i = 0; i < group->options().size(); ++i) {
      if (group->options()[i] == option) return static_cast<int>(i);
    }
    return -1;
  }
  // One flag per track in the item's own order, so with the media above the last two are the text
  // tracks.
  static std::vector<bool> enabled(const std::shared_ptr<AVPlayerItem>& item) {
    std::vector<bool> flags;
    for (const auto& track : item->tracks.get()) flags.push_back(track->isEnabled());
    return flags;
  }
};

// The cases share one item and run in order, each starting from what the last one left. Audio
// begins at 0, goes to 1 and back to 0; text goes to 1, then 0, then off. So each step has a real
// change to make. An index arrives as a string, "1".
TEST_F(RCTVideoTrackSelectionTest, InStreamSelectionByLanguageTitleIndexAndDisabled) {
  auto item = loadWithTracks();
  const struct {
    const char* property;
    Value criteria;
    const AVMediaCharacteristic& characteristic;
    int selected;
  } cases[] = {
      {"selectedAudioTrack", Value{{"type", "language"}, {"value", "fr"}},
       AVMediaCharacteristicAudible, 1},
      {"selectedAudioTrack", Value{{"type", "title"}, {"value", "English"}},
       AVMediaCharacteristicAudible, 0},
      {"selectedTextTrack", Value{{"type", "index"}, {"value", "1"}}, AVMediaCharacteristicLegible,
       1},
      {"selectedTextTrack", Value{{"type", "title"}, {"value", "English"}},
       AVMediaCharacteristicLegible, 0},
      {"selectedTextTrack", Value{{"type", "disabled"}}, AVMediaCharacteristicLegible, -1},
  };
  for (const auto& c : cases) {
    // The inner parentheses make a `std::string` first; without them two C string pointers would
    // be added, which does not compile.
    SCOPED_TRACE(c.property + (" " + c.criteria.dump()));
    runtime->setProperty(tag, c.property, c.criteria);
    // An in-stream choice is carried out on the loop, so the result can be read only after it has
    // run.
    loop.runUntilIdle();
    EXPECT_EQ(selected(item, c.characteristic), c.selected);
  }
  EXPECT_EQ(enabled(item), std::vector<bool>(5, true));  // in-stream choices leave tracks on
}

TEST_F(RCTVideoTrackSelectionTest, SideloadedSelectionSwitchesTracksNotOptions) {
  auto item = loadWithTracks();
  // Having this list is what sends a selection down the sideloaded path: the entries are matched
  // to the item's text tracks, which are switched on or off, and the media's own option group is
  // not used.
  view->_textTracks =
      TextTrack::listFrom(Value::array({Value{{"language", "en"}, {"title", "English"}},
                                        Value{{"language", "fr"}, {"title", "Francais"}}}));
  const struct {
    Value criteria;
    std::vector<bool> text;
  } cases[] = {
      {Value{{"type", "language"}, {"value", "fr"}}, {false, true}},
      {Value{{"type", "title"}, {"value", "English"}}, {true, false}},
      {Value{{"type", "index"}, {"value", "1"}}, {false, true}},
      {Value{{"type", "disabled"}}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criteria.dump());
    runtime->setProperty(tag, "selectedTextTrack", c.criteria);  // synchronous
    // Video and both audio tracks stay on whatever text is chosen; only the two flags appended
    // below differ between cases.
    std::vector<bool> expected = {true, true, true};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    EXPECT_EQ(enabled(item), expected);
    // Runs whatever might still be queued before checking the group, so that a late in-stream
    // selection would be caught.
    loop.runUntilIdle();
    EXPECT_EQ(selected(item, AVMediaCharacteristicLegible), -1);  // the group is untouched
  }
  // An empty sideloaded list still takes the sideloaded path: every text track goes off.
  view->_textTracks = std::vector<TextTrack>{};
  // The last case left both text tracks off. Turning the first one (index 3, after video and two
  // audio tracks) on again gives the selection below something to switch off; index 0 matches
  // nothing in the empty list.
  item->tracks.get()[3]->setEnabled(true);
  runtime->setProperty(tag, "selectedTextTrack", Value{{"type", "index"}, {"value", "0"}});
  loop.runUntilIdle();
  EXPECT_EQ(enabled(item), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(selected(item, AVMediaCharacteristicLegible), -1);
}

TEST_F(RCTVideoTrackSelectionTest, SelectionBeforeAnySourceWaitsForTheModifiers) {
  runtime->setProperty(tag, "selectedAudioTrack", Value{{"type", "language"}, {"value", "fr"}});
  loop.runUntilIdle();  // no player: the task does nothing
  // The choice is remembered even though there was nothing to apply it to.
  ASSERT_TRUE(view->_selectedAudioTrackCriteria);
  auto item = loadWithTracks();
  // Installing the item does not apply the stored choice by itself, so the media's default, "en"
  // at 0, is still selected. Applying the modifiers then moves it to "fr" at 1, once the loop has
  // run.
  EXPECT_EQ(selected(item, AVMediaCharacteristicAudible), 0);
  view->applyModifiers();
  loop.runUntilIdle();
  EXPECT_EQ(selected(item, AVMediaCharacteristicAudible), 1);
}

}  // namespace
