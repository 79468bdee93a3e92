/*
 * Follows an RCTVideo view from creation to destruction: its default state, its entry in
 * KavriManager's instance list, its notification registrations and what plugins hear about it. The
 * fixture gives each test its own loop and runtime, and views are created through the runtime and
 * looked up by tag. KavriManager and the default NotificationCenter are shared between tests, so
 * expectations are relative to a count taken earlier or filtered by address or instance id. A view
 * dies only when both the runtime and the test have let go of it, which is how teardown and
 * destruction are observed separately.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ios/Video/Features/KavriManager.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/TestLoop.h"
#include "tests/support/TestRuntime.h"

namespace {

// Compares addresses and never dereferences `view`, so it can be asked about a view that has
// already been destroyed.
bool isListed(const RCTVideo* view) {
  const auto& list = KavriManager::shared().instanceList();
  return std::find(list.begin(), list.end(), view) != list.end();
}

// Remembers what plugins are told about the views of one test.
class RecordingPlugin : public KavriPlugin {
 public:
  void onInstanceCreated(const std::string& id, const std::any& player) override {
    // Whether `player` holds a value goes into the text, so comparing one string checks the kind
    // of call, the id and the player together.
    calls.push_back("created " + id + (player.has_value() ? " with player" : " without player"));
  }
  void onInstanceRemoved(const std::string& id, const std::any& player) override {
    calls.push_back("removed " + id + (player.has_value() ? " with player" : " without player"));
  }
  std::vector<std::string> calls;
};

class RCTVideoLifecycleTest : public ::testing::Test {
 protected:
  // Declared before `runtime`, so it is built first and destroyed last: the runtime and its views
  // go while the loop still exists.
  TestLoop loop;
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
};

}  // namespace

TEST_F(RCTVideoLifecycleTest, NewViewHasEveryDefault) {
  auto view = runtime->viewAs<RCTVideo>(runtime->createView());
  ASSERT_NE(view, nullptr);
  const RCTVideo& v = *view;
  EXPECT_EQ(v.frame(), CGRectMake(0, 0, 100, 100));

  // Values that are not false or absent.
  EXPECT_EQ(v._volume, 1.0f);
  EXPECT_EQ(v._rate, 1.0f);
  EXPECT_EQ(v._audioOutput, "speaker");
  EXPECT_EQ(v._resizeMode, "cover");
  EXPECT_EQ(v._fullscreenOrientation, "all");
  EXPECT_EQ(v._ignoreSilentSwitch, "inherit");
  EXPECT_EQ(v._mixWithOthers, "inherit");
  // -1 marks an absent start position, because 0 would be a real one.
  EXPECT_EQ(v._startPosition, -1.0);
  EXPECT_EQ(v._pendingSeekTime, 0.0f);
  EXPECT_EQ(v._preferredForwardBufferDuration, 0.0f);
  EXPECT_EQ(v.instanceId.size(), 36u);

  // Each entry is worded so that true is the expected default, with a `!` in the name where the
  // field itself is false or absent. The loop can then expect true throughout and print the name
  // of any entry that fails.
  const std::pair<const char*, bool> booleans[] = {
      {"_allowsExternalPlayback", v._allowsExternalPlayback},
      {"_automaticallyWaitsToMinimizeStalling", v._automaticallyWaitsToMinimizeStalling},
      {"_preventsDisplaySleepDuringVideoPlayback", v._preventsDisplaySleepDuringVideoPlayback},
      {"_fullscreenAutorotate", v._fullscreenAutorotate},
      {"!_videoLoadStarted", !v._videoLoadStarted},
      {"!_pendingSeek", !v._pendingSeek},
      {"!_controls", !v._controls},
      {"!_muted", !v._muted},
      {"!_paused", !v._paused},
      {"!_repeat", !v._repeat},
      {"!_isPlaying", !v._isPlaying},
      {"!_playbackStalled", !v._playbackStalled},
      {"!_playInBackground", !v._playInBackground},
      {"!_playWhenInactive", !v._playWhenInactive},
      {"!_fullscreenPlayerPresented", !v._fullscreenPlayerPresented},
      {"!_fullscreenUncontrolPlayerPresented", !v._fullscreenUncontrolPlayerPresented},
      {"!_filterEnabled", !v._filterEnabled},
      {"!_showNotificationControls", !v._showNotificationControls},
      {"!_pictureInPictureEnabled", !v._pictureInPictureEnabled},
      {"!isBuffering", !v.isBuffering()},
      {"!isSetSourceOngoing", !v.isSetSourceOngoing},
      // Every other optional field is absent.
      {"!_player", !v._player},
      {"!_playerItem", !v._playerItem},
      {"!_source", !v._source},
      {"!_playerLayer", !v._playerLayer},
      {"!_chapters", !v._chapters},
      {"!_playerViewController", !v._playerViewController},
      {"!_maxBitRate", !v._maxBitRate},
      {"!_textTracks", !v._textTracks},
      {"!_selectedTextTrackCriteria", !v._selectedTextTrackCriteria},
      {"!_selectedAudioTrackCriteria", !v._selectedAudioTrackCriteria},
      {"!_filterName", !v._filterName},
      {"!_presentingViewController", !v._presentingViewController},
      {"!nextSource", !v.nextSource},
  };
  for (const auto& [name, holds] : booleans) EXPECT_TRUE(holds) << name;

// RCT_VIDEO_EVENTS applies this macro to the events it lists, so an event added there is checked
// here too. `Name` is not used but has to stay, since the list passes two arguments.
#define EXPECT_NO_CALLBACK(name, Name) EXPECT_FALSE(v.name()) << #name;
  RCT_VIDEO_EVENTS(EXPECT_NO_CALLBACK)
#undef EXPECT_NO_CALLBACK
}

TEST_F(RCTVideoLifecycleTest, ViewsHaveDistinctInstanceIdsAndAreListedInCreationOrder) {
  // Views from elsewhere may already be listed, so the new ones are looked for behind the first
  // `before` entries.
  const auto before = KavriManager::shared().instanceList().size();
  std::vector<std::shared_ptr<RCTVideo>> views;
  for (int i = 0; i < 12; ++i) views.push_back(runtime->viewAs<RCTVideo>(runtime->createView()));
  const auto& list = KavriManager::shared().instanceList();
  ASSERT_EQ(list.size(), before + 12);
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(list[before + i], views[i].get());
  EXPECT_NE(views[0]->instanceId, views[1]->instanceId);
  EXPECT_TRUE(runtime->log().empty());
}

TEST_F(RCTVideoLifecycleTest, TeardownUnsubscribesButKeepsTheViewListedUntilDestroyed) {
  const ViewTag tag = runtime->createView();
  // This pointer keeps the view alive after the runtime lets go, which separates the effects of
  // teardown from those of the destructor.
  std::shared_ptr<RCTVideo> view = runtime->viewAs<RCTVideo>(tag);
  auto& center = NotificationCenter::defaultCenter();
  // A dynamic_cast to `const void*` gives the address of the whole object, whichever base class
  // the pointer is typed as; registrations are counted under that address.
  const void* identity = dynamic_cast<const void*>(view.get());
  EXPECT_EQ(center.registrationCount(identity), 5u);
  // A changed property and a callback, so that the checks after removal can tell kept state from
  // defaults.
  view->setPaused(true);
  runtime->listen(tag, "onVideoBuffer");

  runtime->removeView(tag);  // removeFromSuperview, then the runtime lets go
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_EQ(center.registrationCount(identity), 0u);
  EXPECT_TRUE(isListed(view.get()));
  EXPECT_TRUE(view->_paused);  // properties and callbacks are kept
  EXPECT_TRUE(view->onVideoBuffer());
  EXPECT_TRUE(runtime->events().empty());

  // Taken before reset() empties `view`. The runtime has already released its reference, so the
  // reset destroys the view.
  const RCTVideo* address = view.get();
  view.reset();
  EXPECT_FALSE(isListed(address));
}

TEST_F(RCTVideoLifecycleTest, DestructionWithoutTeardownUnsubscribesAndUnlists) {
  const ViewTag tag = runtime->createView();
  // The temporary shared pointer ends with this statement, leaving the runtime to own the view;
  // otherwise resetting the runtime would not destroy it.
  const RCTVideo* address = runtime->viewAs<RCTVideo>(tag).get();
  // Counts the registrations of all observers while the view still holds its five, hence the `- 5`
  // below.
  const auto registrations = NotificationCenter::defaultCenter().registrationCount();
  runtime.reset();  // the host screen and the registry go, and with them the view
  EXPECT_FALSE(isListed(address));
  EXPECT_EQ(NotificationCenter::defaultCenter().registrationCount(), registrations - 5);
}

TEST_F(RCTVideoLifecycleTest, PluginsHearOfEveryRemovalOncePerRegistration) {
  auto plugin = std::make_shared<RecordingPlugin>();
  KavriManager::shared().registerPlugin(plugin);
  // The same plugin object is registered twice on purpose: registrations are not merged, so one
  // removal is heard twice.
  KavriManager::shared().registerPlugin(plugin);
  const ViewTag tag = runtime->createView();
  // Copied, because the view is gone by the time the id is searched for.
  const std::string id = runtime->viewAs<RCTVideo>(tag)->instanceId;
  runtime->removeView(tag);
  // Other tests' views may also report to this plugin later: only this view counts here.
  std::vector<std::string> mine;
  // The filter lets "created" lines through as well, so the expected list also shows that a view
  // that never got a source is not announced as created.
  for (const auto& call : plugin->calls) {
    if (call.find(id) != std::string::npos) mine.push_back(call);
  }
  EXPECT_EQ(mine, (std::vector<std::string>{"removed " + id + " without player",
                                            "removed " + id + " without player"}));
}
