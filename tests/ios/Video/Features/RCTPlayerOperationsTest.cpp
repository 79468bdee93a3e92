/*
 * Drives the player operations against a simulated media engine and checks what reached the
 * engine, the player item or the shared audio session. The player tests follow one path: media is
 * registered with the engine, an item is made for it, the loop is drained until the item is ready,
 * the operation is called, and the loop runs again so that queued work takes effect. Results are
 * read from the engine's seek log, the tracks' enabled flags, the selected media option or the
 * session's call log. The audio tests need no player, but they share one session object and so
 * reset it between cases.
 */
#include "ios/Video/Features/RCTPlayerOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/Foundation/DiagnosticsCapture.h"
#include "tests/support/SimEngineFixture.h"

namespace {

// The key that ties an item to its media: readyPlayer registers the media under this URL and then
// makes the item from the same URL.
constexpr const char* kMovie = "https://media.example.com/movie.mp4";

// Builds criteria from JSON. Without a value the "value" key is left out altogether, so
// criteria("index") tests an absent value, not an empty string.
SelectedTrackCriteria criteria(const std::string& type,
                               std::optional<std::string> value = std::nullopt) {
  Value json{{"type", type}};
  if (value) json["value"] = *value;
  return SelectedTrackCriteria(json);
}

// Only language and title vary, since those are the fields that criteria of type "language" and
// "title" are matched against.
TextTrack textTrack(const std::string& language, const std::string& title) {
  return TextTrack(Value{{"language", language}, {"title", title}, {"type", "text/vtt"}});
}

class RCTPlayerOperationsTest : public SimEngineFixture {
 protected:
  // A player with `media` current and ready to play.
  std::shared_ptr<AVPlayer> readyPlayer(SimMedia media) {
    // The media is registered before the item is made, and the loop is drained because the item
    // becomes ready only through queued work. A failed EXPECT does not stop the caller: a helper
    // that returns a value cannot use ASSERT.
    engine->add(kMovie, std::move(media));
    auto player = AVPlayer::playerWithPlayerItem(itemFor(kMovie));
    loop.runUntilIdle();
    EXPECT_EQ(player->currentItem.get()->status.get(), AVPlayerItemStatusReadyToPlay);
    return player;
  }

  // Counts every assignment of the player's rate.
  int countRateAssignments(const std::shared_ptr<AVPlayer>& player) {
    // The count lives on the heap and is shared with the observer, so it stays valid after this
    // call returns and when counts_ grows.
    auto count = std::make_shared<int>(0);
    // Asks for New only, so registering does not itself count and a fresh counter reads 0. There
    // is one handle, so a second call in the same test replaces the first observation.
    rateObservation_ = player->rate.observe(ObservingOptions::New,
                                            [count](const ObservedChange<float>&) { ++*count; });
    counts_.push_back(count);
    // Answers the position of the new count in counts_, 0 for the first call, to be passed to
    // rateAssignments.
    return static_cast<int>(counts_.size()) - 1;
  }
  int rateAssignments(int counter) const { return *counts_[counter]; }

 private:
  ObservationHandle rateObservation_;
  std::vector<std::shared_ptr<int>> counts_;
};

// --- seek ---

TEST_F(RCTPlayerOperationsTest, SeekWhilePlayingPausesThenSeeksWithTruncatedTolerance) {
  auto player = readyPlayer(SimMedia().duration(60).video(640, 360));
  player->play();
  loop.advance(std::chrono::seconds(2));
  std::vector<bool> completions;
  // The false says that the player is not paused, so seek has to pause it first. 42.5 seconds
  // becomes 42500/1000, and the tolerance of 250.9 ms loses its fraction and becomes 250/1000 on
  // both sides.
  ASSERT_TRUE(RCTPlayerOperations::seek(player, player->currentItem.get(), false, 42.5F, 250.9F,
                                        [&](bool finished) { completions.push_back(finished); }));
  EXPECT_EQ(player->rate.get(), 0.0F);  // paused before the seek
  EXPECT_TRUE(completions.empty());     // the completion comes later, on the main queue
  loop.runUntilIdle();
  // ASSERT rather than EXPECT, because the next line indexes into the log.
  ASSERT_EQ(engine->seeks().size(), 1u);
  const auto& seek = engine->seeks()[0];
  EXPECT_EQ(seek.requested, CMTimeMake(42500, 1000));
  EXPECT_EQ(seek.toleranceBefore, CMTimeMake(250, 1000));
  EXPECT_EQ(seek.toleranceAfter, CMTimeMake(250, 1000));
  EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(RCTPlayerOperationsTest, SeekWhilePausedLeavesTheRateAlone) {
  auto player = readyPlayer(SimMedia().duration(60).video(640, 360));
  // Counting assignments catches a needless pause, which comparing the rate would miss: the player
  // never started, so its rate is 0 either way.
  const int counter = countRateAssignments(player);
  bool called = false;
  ASSERT_TRUE(RCTPlayerOperations::seek(player, player->currentItem.get(), true, 10, 0,
                                        [&](bool) { called = true; }));
  loop.runUntilIdle();
  EXPECT_EQ(rateAssignments(counter), 0);
  ASSERT_EQ(engine->seeks().size(), 1u);
  EXPECT_EQ(engine->seeks()[0].toleranceBefore, kCMTimeZero);  // 0 asks for an exact seek
  EXPECT_TRUE(called);
}

// The tolerance is whole milliseconds, its fraction dropped toward zero before anything is
// judged: a tolerance above -1 ms is an exact seek, not a refusal.
TEST_F(RCTPlayerOperationsTest, ToleranceFractionsAreDroppedTowardZeroBeforeTheCheck) {
  const struct {
    float tolerance;
    CMTimeValue milliseconds;
  } cases[] = {{-0.5F, 0}, {-0.999F, 0}, {-0.0F, 0}, {0.75F, 0}, {250.9F, 250}};
  auto player = readyPlayer(SimMedia().duration(60).video(640, 360));
  // Each round seeks one second further, 1, 2, 3 and so on, because a seek to the current time is
  // skipped and would add nothing to the log.
  float target = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tolerance);
    // acceptsSeek must give the same verdict as seek for the same numbers, here without moving the
    // player.
    EXPECT_TRUE(RCTPlayerOperations::acceptsSeek(target, c.tolerance));
    // The log keeps growing over the rounds, so each one checks for a single new entry. The null
    // completion passed below shows that a seek can go without one.
    const std::size_t before = engine->seeks().size();
    ASSERT_TRUE(RCTPlayerOperations::seek(player, player->currentItem.get(), true, target,
                                          c.tolerance, nullptr));
    loop.runUntilIdle();
    ASSERT_EQ(engine->seeks().size(), before + 1);
    EXPECT_EQ(engine->seeks().back().toleranceBefore, CMTimeMake(c.milliseconds, 1000));
    EXPECT_EQ(engine->seeks().back().toleranceAfter, CMTimeMake(c.milliseconds, 1000));
    target += 1;
  }
}

TEST_F(RCTPlayerOperationsTest, SeekToTheCurrentTimeDoesNothing) {
  auto player = readyPlayer(SimMedia().duration(60).video(640, 360));
  player->play();
  loop.advance(std::chrono::seconds(3));
  // Attached after play(), so that the assignment made by play() is not counted.
  const int counter = countRateAssignments(player);
  const float now = static_cast<float>(seconds(player->currentItem.get()->currentTime()));
  bool called = false;
  // The player is playing and the flag is false, so a real seek would have paused it. No rate
  // assignment therefore means that the time is compared before the pause. The answer is still
  // true although the completion is never called, so a caller must not take true as a promise of a
  // completion.
  EXPECT_TRUE(RCTPlayerOperations::seek(player, player->currentItem.get(), false, now, 100,
                                        [&](bool) { called = true; }));
  loop.runUntilIdle();
  EXPECT_TRUE(engine->seeks().empty());
  EXPECT_EQ(rateAssignments(counter), 0);
  EXPECT_FALSE(called);
}

TEST_F(RCTPlayerOperationsTest, InterruptedSeekPassesFinishedFalse) {
  // The delay keeps the first seek pending, and the loop does not run between the two calls, so
  // the second seek arrives while the first is unfinished.
  auto player = readyPlayer(
      SimMedia().duration(60).video(640, 360).seekDelay(std::chrono::milliseconds(100)));
  std::vector<std::string> completions;
  auto item = player->currentItem.get();
  RCTPlayerOperations::seek(player, item, true, 10, 0, [&](bool finished) {
    completions.push_back(std::string("first ") + (finished ? "finished" : "interrupted"));
  });
  RCTPlayerOperations::seek(player, item, true, 20, 0, [&](bool finished) {
    completions.push_back(std::string("second ") + (finished ? "finished" : "interrupted"));
  });
  // One second is well past the 100 ms delay, so both completions have arrived. The interrupted
  // one comes first.
  loop.advance(std::chrono::seconds(1));
  EXPECT_EQ(completions, (std::vector<std::string>{"first interrupted", "second finished"}));
}

TEST_F(RCTPlayerOperationsTest, UnusableTimeOrToleranceIsRefusedWithoutTouchingThePlayer) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The tolerance is judged after truncation: -1.5 becomes -1 and is refused, while -0.999 becomes
  // 0 and passes in the test of fractions above. 1e19 is finite but larger than the greatest
  // signed 64-bit value, about 9.22e18, so it cannot be held as whole milliseconds.
  const struct {
    const char* name;
    float time;
    float tolerance;
  } cases[] = {
      {"NaN time", nan, 100},
      {"infinite time", inf, 100},
      {"negative infinite time", -inf, 100},
      {"NaN tolerance", 10, nan},
      {"infinite tolerance", 10, inf},
      {"negative tolerance", 10, -1},
      {"negative tolerance with a fraction", 10, -1.5F},
      {"tolerance beyond 64 bits", 10, 1e19F},
  };
  auto player = readyPlayer(SimMedia().duration(60).video(640, 360));
  player->play();
  loop.advance(std::chrono::seconds(1));
  const int counter = countRateAssignments(player);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    EXPECT_FALSE(RCTPlayerOperations::seek(player, player->currentItem.get(), false, c.time,
                                           c.tolerance, [&](bool) { called = true; }));
    loop.runUntilIdle();
    EXPECT_FALSE(called);
  }
  EXPECT_TRUE(engine->seeks().empty());
  // With the flag false, an accepted seek would have paused the player. No assignment and a rate
  // still at 1 show that the refusal comes before the pause.
  EXPECT_EQ(rateAssignments(counter), 0);
  EXPECT_EQ(player->rate.get(), 1.0F);
}

// --- setSideloadedText ---

// The item's enabled flags, in track order.
std::vector<bool> enabledFlags(const std::shared_ptr<AVPlayer>& player) {
  std::vector<bool> flags;
  for (const auto& track : player->currentItem.get()->tracks.get()) {
    flags.push_back(track->isEnabled());
  }
  return flags;
}

TEST_F(RCTPlayerOperationsTest, SideloadedTextShowsOnlyThePickedTrack) {
  // In the same order as the item's text tracks, since a match here is applied by position. The
  // titles that count are these: the media's third text track is given no title below, yet the
  // title "Deutsch" picks it.
  const std::vector<TextTrack> textTracks = {
      textTrack("en", "English"), textTrack("fr", "Francais"), textTrack("de", "Deutsch")};
  // At most one text track ends up enabled, and whatever fails to match turns all three off. This
  // includes "system", an unknown type and no criteria, which for media selection fall back to the
  // user's preference instead.
  const struct {
    const char* name;
    std::optional<SelectedTrackCriteria> criteria;
    std::vector<bool> text;  // the three text tracks after the selection
  } cases[] = {
      {"index 0", criteria("index", "0"), {true, false, false}},
      {"index +2", criteria("index", "+2"), {false, false, true}},
      {"index beyond the list", criteria("index", "7"), {false, false, false}},
      {"negative index", criteria("index", "-1"), {false, false, false}},
      {"index that is not a number", criteria("index", "1x"), {false, false, false}},
      {"index without a value", criteria("index"), {false, false, false}},
      {"language", criteria("language", "fr"), {false, true, false}},
      {"language that no track has", criteria("language", "es"), {false, false, false}},
      {"language without a value", criteria("language"), {false, false, false}},
      {"title", criteria("title", "Deutsch"), {false, false, true}},
      {"disabled", criteria("disabled"), {false, false, false}},
      {"system", criteria("system"), {false, false, false}},
      {"unknown type", criteria("bogus", "0"), {false, false, false}},
      {"no criteria", std::nullopt, {false, false, false}},
  };
  auto player = readyPlayer(SimMedia()
                                .duration(30)
                                .video(640, 360)
                                .audio("en")
                                .text("en", "English")
                                .text("fr")
                                .text("de"));
  auto tracks = player->currentItem.get()->tracks.get();
  // Video, audio and three text tracks, so the text tracks start at position 2. The positions used
  // below depend on this.
  ASSERT_EQ(tracks.size(), 5u);
  tracks[1]->setEnabled(false);  // tracks before the first text track are never touched
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every text track is switched on before each row, so an all-false result proves that the
    // tracks were switched off, and no row inherits the result of the one before.
    for (std::size_t i = 2; i < tracks.size(); ++i) tracks[i]->setEnabled(true);
    RCTPlayerOperations::setSideloadedText(player, textTracks, c.criteria);
    // Video is on and audio is off, so a stray write of either value to both would show. For
    // "index 0" the full expectation is true, false, true, false, false.
    std::vector<bool> expected = {true, false};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    EXPECT_EQ(enabledFlags(player), expected);
  }
}

TEST_F(RCTPlayerOperationsTest, SideloadedTextLeavesAnItemWithoutLegibleTracksAlone) {
  auto player = readyPlayer(SimMedia().duration(30).video(640, 360).audio("en"));
  const std::vector<TextTrack> textTracks = {textTrack("en", "English")};
  // Index 0 and 1 are also the positions of the video and audio tracks, and "en" is the audio
  // language, so a selection that did not look for the first text track could hit one of them.
  for (const auto& c : {criteria("index", "0"), criteria("index", "1"), criteria("disabled"),
                        criteria("language", "en")}) {
    SCOPED_TRACE(c.type + " " + c.value.value_or(""));
    RCTPlayerOperations::setSideloadedText(player, textTracks, c);
    EXPECT_EQ(enabledFlags(player), (std::vector<bool>{true, true}));
  }
}

TEST_F(RCTPlayerOperationsTest, SideloadedTextWithoutPlayerOrItemDoesNothing) {
  // With no player there is no state to compare; the check is that the call returns.
  RCTPlayerOperations::setSideloadedText(nullptr, {}, criteria("index", "0"));
  auto player = AVPlayer::player();
  RCTPlayerOperations::setSideloadedText(player, {}, criteria("index", "0"));
  EXPECT_EQ(player->currentItem.get(), nullptr);
}

// --- setMediaSelectionTrackForCharacteristic ---

class MediaSelectionTest : public RCTPlayerOperationsTest {
 protected:
  // Legible options: 0 "en" titled English, 1 "fr" untitled (the default), 2 untagged
  // titled Commentary. Audible options: 0 "en", 1 "fr".
  void SetUp() override {
    // defaultTrack() applies to the track added just before it, the untitled "fr". That is why the
    // legible selection starts at position 1 and why the user's preference leads there.
    player = readyPlayer(SimMedia()
                             .duration(30)
                             .video(640, 360)
                             .audio("en", "English")
                             .audio("fr", "Francais")
                             .text("en", "English")
                             .text("fr")
                             .defaultTrack()
                             .text(std::nullopt, "Commentary"));
    item = player->currentItem.get();
    legible =
        item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use legible
    // without checking it.
    ASSERT_NE(legible, nullptr);
  }

  // Runs the selection to its end and answers the position selected (-1: none).
  int select(const std::shared_ptr<AVMediaSelectionGroup>& group,
             const AVMediaCharacteristic& characteristic,
             const std::optional<SelectedTrackCriteria>& c) {
    // The call only starts the work. Draining the loop lets it run, and isDone() confirms that the
    // position read afterwards is the final one.
    auto task =
        RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(player, characteristic, c);
    loop.runUntilIdle();
    EXPECT_TRUE(task.isDone());
    return selectedPosition(group);
  }
  int selectedPosition(const std::shared_ptr<AVMediaSelectionGroup>& group) const {
    auto option = item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
    const auto& options = group->options();
    // Compares pointers, so the selected option must be the very object that the group holds. When
    // nothing is selected no option matches, and the answer is -1.
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == option) return static_cast<int>(i);
    }
    return -1;
  }

  std::shared_ptr<AVPlayer> player;
  std::shared_ptr<AVPlayerItem> item;
  std::shared_ptr<AVMediaSelectionGroup> legible;
};

TEST_F(MediaSelectionTest, LegibleChoiceFollowsTheCriteria) {
  // A criterion without a value matches an option that lacks that attribute: an absent language
  // picks position 2 and an absent title picks position 1. An index has to lie in 0 to 2 here;
  // anything else clears the selection rather than keeping it.
  const struct {
    const char* name;
    std::optional<SelectedTrackCriteria> criteria;
    int selected;  // -1: the selection is cleared
  } cases[] = {
      {"language", criteria("language", "fr"), 1},
      {"language without value: the untagged option", criteria("language"), 2},
      {"language nobody has", criteria("language", "es"), -1},
      {"title", criteria("title", "Commentary"), 2},
      {"title without value: the untitled option", criteria("title"), 1},
      {"index", criteria("index", "2"), 2},
      {"index -1 clears", criteria("index", "-1"), -1},
      {"index past the end clears", criteria("index", "3"), -1},
      {"index that is not a number clears", criteria("index", "one"), -1},
      {"disabled clears", criteria("disabled"), -1},
      {"system: the user's preference", criteria("system"), 1},
      {"unknown type: the user's preference", criteria("whatever"), 1},
      {"no criteria: the user's preference", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a selection other than the one it expects, option 0 or none, so that a
    // call that changes nothing fails.
    item->selectMediaOption(legible->options()[0], legible);
    if (c.selected == 0) item->selectMediaOption(nullptr, legible);
    EXPECT_EQ(select(legible, AVMediaCharacteristicLegible, c.criteria), c.selected);
  }
}

TEST_F(MediaSelectionTest, LanguageWithoutValueClearsWhenEveryOptionIsTagged) {
  auto audible =
      item->asset()->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicAudible);
  ASSERT_NE(audible, nullptr);
  // Both audible options carry a language, so an absent value matches neither. Starting from 0
  // shows that the -1 below is a real change, and the title row then selects from the cleared
  // state.
  EXPECT_EQ(selectedPosition(audible), 0);
  EXPECT_EQ(select(audible, AVMediaCharacteristicAudible, criteria("language")), -1);
  EXPECT_EQ(select(audible, AVMediaCharacteristicAudible, criteria("title", "Francais")), 1);
}

TEST_F(MediaSelectionTest, NothingHappensBeforeTheTaskRunsOrWithoutPlayer) {
  // Index 0 differs from the default at position 1, so the moment of the change can be seen.
  auto task = RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(
      player, AVMediaCharacteristicLegible, criteria("index", "0"));
  EXPECT_EQ(selectedPosition(legible), 1);  // started, not yet run
  loop.runUntilIdle();
  EXPECT_EQ(selectedPosition(legible), 0);

  // Without a player the task still ends normally. Index 1 differs from the current 0, so a
  // selection made by mistake would show.
  auto none = RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(
      nullptr, AVMediaCharacteristicLegible, criteria("index", "1"));
  loop.runUntilIdle();
  EXPECT_TRUE(none.isDone());
  EXPECT_EQ(selectedPosition(legible), 0);
}

TEST_F(RCTPlayerOperationsTest, MissingGroupLeavesTheSelectionAlone) {
  auto player = readyPlayer(
      SimMedia().duration(30).video(640, 360).text("en").text("fr").withoutSelectionGroups());
  // The text tracks exist but no group offers them, so there is nothing to select from. The task
  // must still run to its end and not be abandoned, or whoever waits for it would get no normal
  // finish.
  auto task = RCTPlayerOperations::setMediaSelectionTrackForCharacteristic(
      player, AVMediaCharacteristicLegible, criteria("index", "0"));
  loop.runUntilIdle();
  EXPECT_TRUE(task.isDone());
  EXPECT_FALSE(task.isAbandoned());
}

// --- configureAudio ---

class ConfigureAudioTest : public SimEngineFixture {
 protected:
  // The session is shared by the whole process, so settings and recorded calls would otherwise
  // carry over from one test to the next.
  void SetUp() override { AVAudioSession::resetForTesting(); }
  void TearDown() override { AVAudioSession::resetForTesting(); }
  // Fetched when the fixture is constructed, before SetUp runs, so the tests rely on a reset
  // clearing this same object rather than replacing it.
  std::shared_ptr<AVAudioSession> session = AVAudioSession::sharedInstance();
};

TEST_F(ConfigureAudioTest, CategoryAndOptionsTable) {
  using Call = AVAudioSession::Call;
  const auto setCategory = [](AVAudioSessionCategory category) {
    return Call{.operation = AVAudioSession::Operation::SetCategory,
                .category = std::move(category),
                .succeeded = true};
  };
  // withOptions marks the form of the call that carries options, as distinct from the plain form
  // above.
  const auto setCategoryWith = [](AVAudioSessionCategory category,
                                  AVAudioSessionCategoryOptions options) {
    return Call{.operation = AVAudioSession::Operation::SetCategory,
                .category = std::move(category),
                .options = options,
                .withOptions = true,
                .succeeded = true};
  };
  // The output matters only with "ignore": the speaker gives Playback and the earpiece
  // PlayAndRecord, while "obey" gives Ambient for both. With "inherit", a mix setting repeats the
  // current category, SoloAmbient after a reset, to carry the options. An unknown mix such as
  // "other" adds no options, and empty strings act like "inherit", so no call is made.
  const struct {
    const char* ignore;
    const char* mix;
    const char* output;
    std::vector<Call> calls;
  } cases[] = {
      {"ignore", "inherit", "speaker", {setCategory(AVAudioSessionCategoryPlayback)}},
      {"ignore", "inherit", "earpiece", {setCategory(AVAudioSessionCategoryPlayAndRecord)}},
      {"ignore",
       "mix",
       "speaker",
       {setCategoryWith(AVAudioSessionCategoryPlayback,
                        AVAudioSessionCategoryOptionMixWithOthers)}},
      {"obey",
       "duck",
       "earpiece",
       {setCategoryWith(AVAudioSessionCategoryAmbient, AVAudioSessionCategoryOptionDuckOthers)}},
      {"obey", "other", "speaker", {setCategory(AVAudioSessionCategoryAmbient)}},
      {"inherit",
       "mix",
       "speaker",
       {setCategoryWith(AVAudioSessionCategorySoloAmbient,
                        AVAudioSessionCategoryOptionMixWithOthers)}},
      {"inherit", "inherit", "speaker", {}},
      {"", "", "earpiece", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ignore) + " / " + c.mix + " / " + c.output);
    // The call log builds up, so each row needs a fresh one to compare its exact list of calls.
    AVAudioSession::resetForTesting();
    DiagnosticsCapture capture;
    RCTPlayerOperations::configureAudio(c.ignore, c.mix, c.output);
    EXPECT_EQ(session->calls(), c.calls);
    EXPECT_TRUE(capture.standardOutput().empty());
    // Configuring does not activate the session, and the output choice acts through the category
    // alone, so the port override stays at none even for "speaker".
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(session->outputPortOverride(), AVAudioSessionPortOverrideNone);
  }
}

TEST_F(ConfigureAudioTest, OptionsAloneKeepTheCurrentCategory) {
  // Moves the category away from SoloAmbient, the one a reset leaves, so that keeping the current
  // category can be told apart from falling back to the initial one.
  RCTPlayerOperations::configureAudio("obey", "inherit", "speaker");
  RCTPlayerOperations::configureAudio("inherit", "duck", "speaker");
  EXPECT_EQ(session->category(), AVAudioSessionCategoryAmbient);
  EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionDuckOthers);
}

TEST_F(ConfigureAudioTest, FailuresPrintTheirQuotedLine) {
  // One row for each message: category with options, category alone, options alone. The raw
  // strings hold the printed characters: the whole message stands in quotes, and quotes,
  // backslashes and newlines inside it are escaped. The newline that ends the error text thus
  // prints as a backslash and an n, and the message stays on one line.
  const struct {
    const char* ignore;
    const char* mix;
    const char* line;
  } cases[] = {
      {"ignore", "mix",
       R"("[RCTPlayerOperations] Problem setting up AVAudioSession category and options. Error: Error Domain=NSOSStatusErrorDomain Code=-50 \"Bad \\ \"value\"\n\".")"},
      {"obey", "inherit",
       R"("[RCTPlayerOperations] Problem setting up AVAudioSession category. Error: Error Domain=NSOSStatusErrorDomain Code=-50 \"Bad \\ \"value\"\n\".")"},
      {"inherit", "duck",
       R"("[RCTPlayerOperations] Problem setting up AVAudioSession options. Error: Error Domain=NSOSStatusErrorDomain Code=-50 \"Bad \\ \"value\"\n\".")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    AVAudioSession::resetForTesting();
    // Set up after the reset, which would otherwise come between the failure and the call it is
    // meant for. The row with options alone fails here too, because options are set through
    // SetCategory with the current category.
    session->failNext(AVAudioSession::Operation::SetCategory,
                      NSError::make("NSOSStatusErrorDomain", -50, "Bad \\ \"value\"\n"));
    DiagnosticsCapture capture;
    RCTPlayerOperations::configureAudio(c.ignore, c.mix, "speaker");
    EXPECT_EQ(capture.standardOutput(), std::vector<std::string>{c.line});
    // The message goes to standard output only, not to the system log as well.
    EXPECT_TRUE(capture.systemLog().empty());
    EXPECT_EQ(session->category(), AVAudioSessionCategorySoloAmbient);  // left as it was
  }
}

TEST(RCTPlayerOperationsParseIndex, SignAndDigitsOnly) {
  // One optional sign, then at least one digit and nothing else, spaces included. Digits are read
  // as decimal, so "007" is 7. Twenty nines exceed the range of long long and give no index rather
  // than a clamped one. A negative number parses, as -1 shows; rejecting it as a position is left
  // to the selection.
  const struct {
    std::optional<std::string> text;
    std::optional<long long> index;
  } cases[] = {
      {"0", 0},    {"12", 12},         {"+3", 3},   {"-1", -1},
      {"007", 7},  {std::nullopt, {}}, {"", {}},    {"+", {}},
      {"-", {}},   {"+-1", {}},        {" 1", {}},  {"1 ", {}},
      {"1.0", {}}, {"0x1", {}},        {"1e2", {}}, {"99999999999999999999", {}},
  };
  for (const auto& c : cases) {
    // Keeps an absent text apart from an empty one in the failure message.
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(RCTPlayerOperations::parseIndex(c.text), c.index);
  }
}

}  // namespace
