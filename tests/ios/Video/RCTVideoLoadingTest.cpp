/*
 * Checks what a video view does with its source, from setting the property to the item installed
 * in the player. Setting it only marks a load as under way and the rest runs on the loop, so tests
 * look both before and after running it. The two standard movies take a second to probe, which
 * leaves a stretch where the item is installed but not ready. Whether a load succeeds, fails, is
 * overtaken or is cut off by teardown, isSetSourceOngoing must end up false, or later sources
 * would stay queued. The shared loader, photo library and now-playing manager are reset around
 * each test.
 */
#include <gtest/gtest.h>

#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/Foundation/NSURLCatalogLoader.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/Photos/PHPhotoLibrary.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

namespace {

const std::string kMovie = "https://media.example.com/movie.mp4";
const std::string kOther = "https://media.example.com/other.mp4";
constexpr Duration kProbe = std::chrono::seconds(1);
// Compared character by character, so the typographic apostrophe and the space after the bracket
// both count.
const std::string kErrorText = "The operation couldn’t be completed. ( error 0.)";

class RCTVideoLoadingTest : public SimEngineFixture {
 protected:
  RCTVideoLoadingTest() {
    // Probing takes a while, so each load can be seen installed before its item is ready
    // (readiness consumes the start position, the pending seek and the load-started flag).
    engine->add(kMovie, SimMedia().duration(60).video(640, 360).audio("en").loadDelay(kProbe));
    engine->add(kOther, SimMedia().duration(30).video(640, 360).audio("en").loadDelay(kProbe));
    NSURLSession::setHTTPLoader(std::make_shared<NSURLCatalogLoader>());
    // The manager is shared by the whole process. It is reset before and after each test so that
    // player counts start from zero.
    NowPlayingInfoCenterManager::resetForTesting();
    // Only events with a listener are recorded. The tests can therefore compare the whole record
    // and expect nothing but load starts and errors.
    runtime->listen(tag, "onVideoLoadStart");
    runtime->listen(tag, "onVideoError");
  }
  ~RCTVideoLoadingTest() override {
    // Undoes the process-wide settings, which would otherwise outlive this fixture and reach the
    // next test.
    NSURLSession::setHTTPLoader(nullptr);
    PHPhotoLibrary::sharedPhotoLibrary().removeAllVideos();
    NowPlayingInfoCenterManager::resetForTesting();
  }

  // Builds a network source. The extra settings, such as crop times in milliseconds, are merged in
  // after the two standard keys.
  static Value src(const std::string& uri, Value extra = Value::object()) {
    Value map{{"uri", uri}, {"isNetwork", true}};
    map.update(extra);
    return map;
  }
  // A source without a type is still announced with the key present and null, so the expected body
  // has to contain it.
  static Value loadStart(const std::string& uri, ViewTag tag) {
    return Value{{"src", {{"uri", uri}, {"type", nullptr}, {"isNetwork", true}}}, {"target", tag}};
  }
  // Gives an empty string both without an item and when the asset is a composition, because a
  // composition is not an AVURLAsset and the cast yields null.
  std::string installedURL() const {
    auto asset = view()->_playerItem
                     ? std::dynamic_pointer_cast<AVURLAsset>(view()->_playerItem->asset())
                     : nullptr;
    return asset ? asset->URL().absoluteString() : "";
  }
  std::shared_ptr<RCTVideo> view() const { return runtime->viewAs<RCTVideo>(tag); }

  TemporaryHome home;
  // Members are built in the order they are declared: the runtime has to exist before the view is
  // created from it, and both before the constructor body uses them.
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = runtime->createView();
};

TEST_F(RCTVideoLoadingTest, LoadInstallsItemInANewPlayerAndAnnouncesIt) {
  runtime->setProperty(tag, "src", src(kMovie));
  // The flag is set inside the property setter, but nothing is announced until the loop runs.
  EXPECT_TRUE(view()->isSetSourceOngoing);
  EXPECT_TRUE(runtime->events().empty());
  loop.runUntilIdle();
  EXPECT_EQ(runtime->events(),
            (std::vector<TestRuntime::Event>{{"onVideoLoadStart", tag, loadStart(kMovie, tag)}}));
  ASSERT_TRUE(view()->_player);
  EXPECT_EQ(view()->_player->currentItem.get(), view()->_playerItem);
  EXPECT_EQ(installedURL(), kMovie);
  EXPECT_FALSE(view()->isSetSourceOngoing);
  // Still set because the item is installed but not yet ready; the loop has not advanced past the
  // probe.
  EXPECT_TRUE(view()->_videoLoadStarted);
  // With this action AVPlayer neither pauses nor advances by itself when the item ends, so the end
  // is left to the view.
  EXPECT_EQ(view()->_player->actionAtItemEnd(), AVPlayerActionAtItemEndNone);

  auto firstPlayer = view()->_player;
  runtime->setProperty(tag, "src", src(kOther));
  loop.runUntilIdle();
  // A second source swaps the item inside the existing player. Whatever holds or observes the
  // player stays attached to the right object.
  EXPECT_EQ(view()->_player, firstPlayer);
  EXPECT_EQ(installedURL(), kOther);
}

// One load can run and one source can wait. The first source here starts loading, the second waits
// and is replaced by the third, so only the third is announced and installed.
TEST_F(RCTVideoLoadingTest, ThreeSourcesInOneInitialisationStep) {
  runtime->setProperty(tag, "src", src(kMovie));
  loop.runUntilIdle();
  int emptied = 0;
  auto handle =
      view()->_player->currentItem.observe(ObservingOptions::New, [&](const auto& change) {
        // The new value may be absent, or present and holding a null item. Both count as the
        // player being emptied.
        if (!change.newValue || !*change.newValue) ++emptied;
      });
  runtime->takeEvents();

  runtime->setProperty(tag, "src", src(kOther, {{"cropStart", 1000}}));
  runtime->setProperty(tag, "src", src("https://media.example.com/dropped.mp4"));
  runtime->setProperty(tag, "src", src(kMovie, {{"cropEnd", 10000}}));
  // The loop has not run yet, so the old item is taken out by the setter itself and does not play
  // on while the new source loads.
  EXPECT_GE(emptied, 1);
  EXPECT_FALSE(view()->_player->currentItem.get());
  loop.runUntilIdle();
  // The overtaken first load ends silently; the third is set up with its own settings.
  EXPECT_EQ(runtime->events(),
            (std::vector<TestRuntime::Event>{{"onVideoLoadStart", tag, loadStart(kMovie, tag)}}));
  EXPECT_EQ(installedURL(), kMovie);
  // The overtaken source had a cropStart, which would leave a seek pending. None is pending, so
  // its settings did not leak into the third, whose cropEnd of 10000 ms becomes 10 s.
  EXPECT_FALSE(view()->_pendingSeek);
  EXPECT_EQ(seconds(view()->_playerItem->forwardPlaybackEndTime()), 10);
  // The waiting source was replaced before its turn came, so its media was never opened.
  EXPECT_EQ(engine->probeCount("https://media.example.com/dropped.mp4"), 0);
  EXPECT_FALSE(view()->isSetSourceOngoing);
  // The callback writes to a local by reference, so the observation is ended before that local
  // goes away.
  handle.invalidate();
}

// An empty or missing uri clears the source: no event, and the player is kept without an item. A
// uri that cannot be loaded is announced first and then reported as one error.
TEST_F(RCTVideoLoadingTest, FailureTable) {
  struct Case {
    std::string name;
    Value map;
    bool announced;  // onVideoLoadStart before the error
    bool error;
  } cases[] = {
      {"empty uri", src(""), false, false},
      {"no uri", Value{{"isNetwork", true}}, false, false},
      {"not a URL", src("not a url"), true, true},
      {"unknown photo", Value{{"uri", "ph://missing"}}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with a movie installed, so that the player can be seen to survive and the
    // item to be cleared.
    runtime->setProperty(tag, "src", src(kMovie));
    loop.runUntilIdle();
    runtime->takeEvents();
    auto player = view()->_player;
    runtime->setProperty(tag, "src", c.map);
    loop.runUntilIdle();
    std::vector<TestRuntime::Event> expected;
    // A missing uri reads as an empty string here. That does no harm, because such a case is not
    // announced and the value goes unused.
    const std::string uri = c.map.value("uri", "");
    if (c.announced) {
      // The photo case has no isNetwork key, and the view announces it as false; the fallback
      // value here matches that.
      expected.push_back(
          {"onVideoLoadStart", tag,
           Value{
               {"src",
                {{"uri", uri}, {"type", nullptr}, {"isNetwork", c.map.value("isNetwork", false)}}},
               {"target", tag}}});
    }
    if (c.error) expected.push_back({"onVideoError", tag, Value{{"error", kErrorText}}});
    EXPECT_EQ(runtime->events(), expected);
    EXPECT_EQ(view()->_player, player);
    EXPECT_FALSE(view()->isSetSourceOngoing);
    if (!c.error) {
      EXPECT_FALSE(view()->_player->currentItem.get());
    }
  }
}

// A failure nobody listens to is not silent: the log prints it at error level with the
// element's tag; a listener hears it instead.
TEST_F(RCTVideoLoadingTest, AFailureNoListenerHearsIsLoggedWithTheElementsTag) {
  runtime->stopListening(tag, "onVideoError");
  runtime->setProperty(tag, "src", src("not a url"));
  loop.runUntilIdle();
  std::vector<std::string> errors;
  for (const auto& line : runtime->log()) {
    if (line.level == LogLevel::Error) errors.push_back(line.message);
  }
  EXPECT_EQ(errors, std::vector<std::string>{"RCTVideo " + std::to_string(tag) +
                                             ": an error no onVideoError listener heard: \"" +
                                             kErrorText + "\""});
  runtime->listen(tag, "onVideoError");
  // With the listener back, the log may not grow by a line of any level, so its size is compared
  // and not its text.
  const auto logged = runtime->log().size();
  runtime->setProperty(tag, "src", src("still not a url"));
  loop.runUntilIdle();
  EXPECT_EQ(runtime->log().size(), logged);
  // The load start comes first in the record, so the error is looked for at the end.
  EXPECT_EQ(runtime->events().back(),
            (TestRuntime::Event{"onVideoError", tag, Value{{"error", kErrorText}}}));
}

// The element keeps the application running only while it can still send an event by
// itself: while its source loads, a seek is under way, or its item plays short of its end.
TEST_F(RCTVideoLoadingTest, CanStillSendEventsWhileLoadingSeekingOrPlaying) {
  auto video = view();
  EXPECT_FALSE(video->canStillSendEvents()) << "no source";
  runtime->setProperty(tag, "src", src(kMovie));
  EXPECT_TRUE(video->canStillSendEvents()) << "the load has started";
  loop.runUntilIdle();
  EXPECT_TRUE(video->canStillSendEvents()) << "the item is loading";
  // One probe length is just enough for the item to become ready; playback then starts because the
  // view is not paused.
  loop.advance(kProbe);
  ASSERT_EQ(video->_playerItem->status.get(), AVPlayerItemStatusReadyToPlay);
  EXPECT_TRUE(video->canStillSendEvents()) << "playing";
  runtime->setProperty(tag, "paused", true);
  loop.runUntilIdle();
  EXPECT_FALSE(video->canStillSendEvents()) << "paused";
  // The movie lasts 60 seconds, so seeking to 59 leaves one second. That makes the run to the end
  // further down short.
  video->setSeek(59, 0);
  EXPECT_TRUE(video->canStillSendEvents()) << "a seek is under way";
  loop.advance(std::chrono::seconds(1));
  EXPECT_FALSE(video->canStillSendEvents()) << "paused again once the seek completed";
  runtime->setProperty(tag, "paused", false);
  loop.runUntilIdle();
  EXPECT_TRUE(video->canStillSendEvents()) << "playing the last second";
  // Two seconds is more than the one that is left, so playback has reached the end by now.
  loop.advance(std::chrono::seconds(2));
  EXPECT_FALSE(video->canStillSendEvents()) << "played to the end";
  runtime->setProperty(tag, "src", src("not a url"));
  loop.runUntilIdle();
  EXPECT_FALSE(video->canStillSendEvents()) << "the source failed";
}

// A source set while another loads has to be taken up when that load ends, and a failure counts as
// an end just as a success does.
TEST_F(RCTVideoLoadingTest, SourceQueuedBehindAFailingLoadStillPlays) {
  auto video = view();
  video->setOnVideoLoadStart([video](const Value& body) {
    // The check on the uri matters: the queued source is announced through this same callback, and
    // without it each announcement would queue another load.
    if (body["src"]["uri"] == "not a url") video->setSrc(src(kOther));
  });
  runtime->setProperty(tag, "src", src("not a url"));
  loop.runUntilIdle();
  EXPECT_EQ(installedURL(), kOther);
  ASSERT_TRUE(video->_player);
  EXPECT_EQ(video->_player->currentItem.get(), video->_playerItem);
  EXPECT_FALSE(video->isSetSourceOngoing);
}

TEST_F(RCTVideoLoadingTest, TeardownEndsALoadInProgress) {
  auto video = view();
  // The view is removed from inside its own load, after the announcement and before the item is
  // installed. The load must notice this and not create a player for a removed view.
  video->setOnVideoLoadStart([video](const Value&) { video->removeFromSuperview(); });
  runtime->setProperty(tag, "src", src(kMovie));
  loop.runUntilIdle();
  EXPECT_FALSE(video->_player);
  EXPECT_FALSE(video->_playerItem);
  EXPECT_FALSE(video->isSetSourceOngoing);

  auto other = runtime->createView();
  runtime->listen(other, "onVideoLoadStart");
  runtime->setProperty(other, "src", src(kMovie));
  // Here the view is gone before the queued work gets its turn, so that work must end without
  // sending anything. The first view's recording listener was replaced by the callback above, so
  // the record stays empty.
  runtime->removeView(other);  // destroyed before the preparation runs
  loop.runUntilIdle();
  EXPECT_TRUE(runtime->events().empty());
}

// Source times are in milliseconds and the view keeps seconds: 5000 becomes a start position of 5.
// A cropStart of 2000 gives both a pending seek to 2 and the reverse end time of 2.
TEST_F(RCTVideoLoadingTest, StartPositionAndCrop) {
  runtime->setProperty(
      tag, "src", src(kMovie, {{"startPosition", 5000}, {"cropStart", 2000}, {"cropEnd", 10000}}));
  loop.runUntilIdle();
  EXPECT_EQ(view()->_startPosition, 5.0);
  EXPECT_TRUE(view()->_pendingSeek);
  EXPECT_FLOAT_EQ(view()->_pendingSeekTime, 2.0f);
  EXPECT_EQ(seconds(view()->_playerItem->reversePlaybackEndTime()), 2);
  EXPECT_EQ(seconds(view()->_playerItem->forwardPlaybackEndTime()), 10);

  // Each source starts where it says: one without a start position at its beginning.
  runtime->setProperty(tag, "src", src(kMovie, {{"startPosition", 5000}}));
  runtime->setProperty(tag, "src", src(kOther));
  loop.runUntilIdle();
  EXPECT_EQ(view()->_startPosition, -1);
  EXPECT_FALSE(view()->_pendingSeek);

  PHPhotoLibrary::sharedPhotoLibrary().addVideo("clip", *NSURL::URLWithString(kOther));
  runtime->setProperty(tag, "src", src(kMovie, {{"startPosition", 5000}}));
  // Neither the 5 seconds of the overtaken source nor the 9 seconds given here may be left in the
  // view.
  runtime->setProperty(tag, "src", Value{{"uri", "ph://clip"}, {"startPosition", 9000}});
  loop.runUntilIdle();
  EXPECT_EQ(installedURL(), kOther);
  EXPECT_EQ(view()->_startPosition, -1);  // a photo-library source has none
}

// A playlist is recognised by its lower-case extension, and a query after it does not matter. The
// upper-case address is therefore treated as an ordinary file and composed with the text tracks.
TEST_F(RCTVideoLoadingTest, SideloadedTextIsComposedExceptForPlaylists) {
  engine->add("https://media.example.com/master.m3u8?token=x",
              SimMedia().duration(60).video(640, 360));
  engine->add("https://media.example.com/MASTER.M3U8", SimMedia().duration(60).video(640, 360));
  engine->add("https://subs.example.com/en.vtt", SimMedia().duration(60).text("en"));
  runtime->setProperty(
      tag, "textTracks",
      Value::array({Value{{"uri", "https://subs.example.com/en.vtt"}, {"title", "EN"}},
                    Value{{"uri", "https://subs.example.com/missing.vtt"}, {"title", "XX"}}}));
  struct Case {
    std::string uri;
    bool composed;
  } cases[] = {
      {"https://media.example.com/master.m3u8?token=x", false},
      {"https://media.example.com/MASTER.M3U8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    // Composing turns external playback off, so the flag is set again before each case to show
    // which source changed it.
    view()->_allowsExternalPlayback = true;
    runtime->setProperty(tag, "src", src(c.uri));
    loop.runUntilIdle();
    ASSERT_TRUE(view()->_playerItem);
    EXPECT_EQ(
        std::dynamic_pointer_cast<AVMutableComposition>(view()->_playerItem->asset()) != nullptr,
        c.composed);
    EXPECT_EQ(view()->_allowsExternalPlayback, !c.composed);
  }
  // Same length as before (one failed, the empty file added), but the failed one is gone.
  ASSERT_TRUE(view()->_textTracks);
  std::vector<std::string> titles;
  for (const auto& track : *view()->_textTracks) titles.push_back(track.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"EN", "EmptyVttFile"}));
}

// Giving any metadata installs all four items, with an empty string for each one left out, while a
// source without metadata installs none. An empty chapter list still gives one marker group, and
// no list gives no group.
TEST_F(RCTVideoLoadingTest, MetadataAndChapters) {
  runtime->setProperty(tag, "chapters", Value::array());
  runtime->setProperty(tag, "src", src(kMovie, {{"metadata", {{"title", "T"}}}}));
  loop.runUntilIdle();
  const auto& items = view()->_playerItem->externalMetadata();
  std::vector<std::pair<AVMetadataIdentifier, std::string>> seen;
  for (const auto& item : items) {
    // The standard language tag for an undetermined language.
    EXPECT_EQ(item->extendedLanguageTag(), "und");
    // The question mark tells an item that has no string value from one whose string is empty.
    seen.emplace_back(*item->identifier(), item->stringValue().value_or("?"));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<AVMetadataIdentifier, std::string>>{
                      {AVMetadataCommonIdentifierTitle, "T"},
                      {AVMetadataCommonIdentifierArtist, ""},
                      {AVMetadataIdentifieriTunesMetadataTrackSubTitle, ""},
                      {AVMetadataCommonIdentifierDescription, ""}}));
  ASSERT_EQ(view()->_playerItem->navigationMarkerGroups().size(), 1u);
  EXPECT_TRUE(view()->_playerItem->navigationMarkerGroups()[0]->timedNavigationMarkers().empty());

  view()->setChapters(std::nullopt);
  runtime->setProperty(tag, "src", src(kOther));
  loop.runUntilIdle();
  EXPECT_TRUE(view()->_playerItem->externalMetadata().empty());
  EXPECT_TRUE(view()->_playerItem->navigationMarkerGroups().empty());
}

// A failed load takes the player off the now-playing list, and the next good load has to register
// it again although the player object may be the same.
TEST_F(RCTVideoLoadingTest, NowPlayingRegistrationSurvivesAFailedLoad) {
  runtime->setProperty(tag, "showNotificationControls", true);
  runtime->setProperty(tag, "src", src(kMovie));
  loop.runUntilIdle();
  const auto& manager = NowPlayingInfoCenterManager::shared();
  EXPECT_EQ(manager->playerCount(), 1u);
  runtime->setProperty(tag, "src", src("not a url"));
  loop.runUntilIdle();
  EXPECT_EQ(manager->playerCount(), 0u);
  runtime->setProperty(tag, "src", src(kOther));
  loop.runUntilIdle();
  EXPECT_EQ(manager->playerCount(), 1u);
  EXPECT_EQ(manager->currentPlayer(), view()->_player);
}

}  // namespace
