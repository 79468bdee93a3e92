/*
 * Checks the video view manager from the script's side: what it declares, how property values and
 * commands travel to a view, and how promises settle when no view or no item answers. Properties
 * are set directly on the view through the test runtime, while commands are queued and take effect
 * once the loop runs, so a test sends, runs the loop to idle, then reads the view's fields, the
 * recorded promises and the log. Most tests share one fixture with a single view; the registration
 * test and the one for a manager that never had a runtime stand without it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoManager.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TestRuntime.h"

namespace {

using T = PropType;
using State = TestRuntime::PromiseState;

// Members are initialised in the order they are declared, and each uses the one before: the
// runtime makes the view, and the tag finds it again. Keep that order. The loop the tests run
// comes from the base fixture.
class RCTVideoManagerTest : public SimEngineFixture {
 protected:
  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = runtime->createView();
  // The fixture holds its own share of the view, so a test can still read the fields after the
  // runtime has dropped the tag.
  std::shared_ptr<RCTVideo> view = runtime->viewAs<RCTVideo>(tag);
};

}  // namespace

// Looks the manager up by class name in the registry. The two expected names are both contained in
// that class name: one lacks its ending, the other its prefix.
TEST(RCTVideoManagerRegistration, IsRegisteredAsTheVideoElementAndCommandModule) {
  const ViewManagerRegistration* found = nullptr;
  for (const auto& r : registeredViewManagers()) {
    if (r.className == "RCTVideoManager") found = &r;
  }
  // Asserted, not merely expected, because the lines below follow the pointer.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->moduleName, "");
  EXPECT_EQ(found->elementName(), "RCTVideo");
  EXPECT_EQ(found->commandModuleName(), "VideoManager");
  EXPECT_TRUE(found->make()->requiresMainQueueSetup());
}

// All three lists are compared as whole vectors, so order counts as much as content. A property,
// event or command that is added, moved or retyped in the manager needs the same change at the
// same position here.
TEST_F(RCTVideoManagerTest, DeclaresPropertiesEventsAndCommandsInOrderWithTheirTypes) {
  auto manager = runtime->manager();
  const std::vector<std::pair<std::string, T>> props = {
      {"src", T::Map},
      {"adTagUrl", T::String},
      {"maxBitRate", T::Float},
      {"resizeMode", T::String},
      {"repeat", T::Boolean},
      {"automaticallyWaitsToMinimizeStalling", T::Boolean},
      {"allowsExternalPlayback", T::Boolean},
      {"textTracks", T::Array},
      {"selectedTextTrack", T::Map},
      {"selectedAudioTrack", T::Map},
      {"chapters", T::Array},
      {"paused", T::Boolean},
      {"muted", T::Boolean},
      {"controls", T::Boolean},
      {"audioOutput", T::String},
      {"volume", T::Float},
      {"playInBackground", T::Boolean},
      {"preventsDisplaySleepDuringVideoPlayback", T::Boolean},
      {"preferredForwardBufferDuration", T::Float},
      {"playWhenInactive", T::Boolean},
      {"pictureInPicture", T::Boolean},
      {"ignoreSilentSwitch", T::String},
      {"mixWithOthers", T::String},
      {"rate", T::Float},
      {"fullscreen", T::Boolean},
      {"fullscreenAutorotate", T::Boolean},
      {"fullscreenOrientation", T::String},
      {"filter", T::String},
      {"filterEnabled", T::Boolean},
      {"progressUpdateInterval", T::Float},
      {"restoreUserInterfaceForPIPStopCompletionHandler", T::Boolean},
      {"subtitleStyle", T::Map},
      {"showNotificationControls", T::Boolean},
  };
  std::vector<std::pair<std::string, T>> declared;
  for (const auto& p : manager->propConfig()) declared.emplace_back(p.name, p.type);
  EXPECT_EQ(declared, props);

  const std::vector<std::string> events = {
      "onVideoLoadStart",
      "onVideoLoad",
      "onVideoBuffer",
      "onVideoError",
      "onVideoProgress",
      "onVideoBandwidthUpdate",
      "onVideoSeek",
      "onVideoEnd",
      "onTimedMetadata",
      "onVideoAudioBecomingNoisy",
      "onVideoFullscreenPlayerWillPresent",
      "onVideoFullscreenPlayerDidPresent",
      "onVideoFullscreenPlayerWillDismiss",
      "onVideoFullscreenPlayerDidDismiss",
      "onReadyForDisplay",
      "onPlaybackStalled",
      "onPlaybackResume",
      "onPlaybackRateChange",
      "onVolumeChange",
      "onVideoPlaybackStateChanged",
      "onVideoExternalPlaybackChange",
      "onPictureInPictureStatusChanged",
      "onRestoreUserInterfaceForPictureInPictureStop",
      "onReceiveAdEvent",
      "onTextTracks",
      "onAudioTracks",
      "onTextTrackDataChanged",
  };
  std::vector<std::string> declaredEvents;
  for (const auto& e : manager->eventConfig()) declaredEvents.push_back(e.name);
  EXPECT_EQ(declaredEvents, events);

  // Reduces an exported method to what is compared. The defaulted operator compares name, argument
  // types and promise flag, and the vector comparison at the end depends on it.
  struct Method {
    std::string name;
    std::vector<T> arguments;
    bool isPromise;
    bool operator==(const Method&) const = default;
  };
  // The leading Number of each command is the view tag. Promise callbacks are not listed as
  // arguments: save declares a Number and a Map and has the flag set, although its C++ call also
  // takes a resolve and a reject.
  const std::vector<Method> methods = {
      {"seekCmd", {T::Number, T::Number, T::Number}, false},
      {"setPlayerPauseStateCmd", {T::Number, T::Boolean}, false},
      {"setVolumeCmd", {T::Number, T::Float}, false},
      {"setFullScreenCmd", {T::Number, T::Boolean}, false},
      {"save", {T::Number, T::Map}, true},
      {"getCurrentPosition", {T::Number}, true},
  };
  std::vector<Method> declaredMethods;
  for (const auto& m : manager->methodsToExport()) {
    declaredMethods.push_back({m.name, m.arguments, m.isPromise});
  }
  // A mismatch here reports only that the comparison was false, not which entry differs.
  EXPECT_TRUE(declaredMethods == methods);
}

// The cases run one after another on the same view, so state carries over. Clearing resizeMode
// with null proves something only because the case before it set "contain"; keep such pairs in
// order.
TEST_F(RCTVideoManagerTest, PropertiesReachTheirSettersWithTheirDeclaredTypes) {
  struct Case {
    const char* property;
    Value value;
    std::function<bool(const RCTVideo&)> check;
  };
  // Doubles arrive as floats, hence the comparison with 0.1f: 0.1 as a double is a different
  // number. Some mismatched values are accepted and become "no value": the number 3 for
  // ignoreSilentSwitch, or a map for chapters, leaves the field empty. A src that is not a map
  // still produces a source, but one without json.
  const Case cases[] = {
      {"volume", 0.1, [](const RCTVideo& v) { return v._volume == 0.1f; }},
      {"rate", 2, [](const RCTVideo& v) { return v._rate == 2.0f; }},
      {"maxBitRate", 2000000.5, [](const RCTVideo& v) { return v._maxBitRate == 2000000.5f; }},
      {"preferredForwardBufferDuration", 7.5,
       [](const RCTVideo& v) { return v._preferredForwardBufferDuration == 7.5f; }},
      {"paused", true, [](const RCTVideo& v) { return v._paused; }},
      {"repeat", true, [](const RCTVideo& v) { return v._repeat; }},
      {"allowsExternalPlayback", false,
       [](const RCTVideo& v) { return !v._allowsExternalPlayback; }},
      {"resizeMode", "contain", [](const RCTVideo& v) { return v._resizeMode == "contain"; }},
      {"resizeMode", nullptr, [](const RCTVideo& v) { return !v._resizeMode; }},
      {"ignoreSilentSwitch", 3, [](const RCTVideo& v) { return !v._ignoreSilentSwitch; }},
      {"fullscreenOrientation", "landscape",
       [](const RCTVideo& v) { return v._fullscreenOrientation == "landscape"; }},
      {"filter", "CISepiaTone", [](const RCTVideo& v) { return v._filterName == "CISepiaTone"; }},
      {"src", Value{{"uri", "https://example.com/a.m3u8"}, {"isNetwork", true}},
       [](const RCTVideo& v) {
         // The source is tested for presence before its members are read, since a failed load step
         // should fail the case and not crash the run.
         return v._source && v._source->uri == "https://example.com/a.m3u8" && v._source->isNetwork;
       }},
      {"src", "not a map", [](const RCTVideo& v) { return v._source && !v._source->json; }},
      {"textTracks", Value::array({Value{{"language", "en"}}, Value{{"language", "fr"}}}),
       [](const RCTVideo& v) {
         // The size is checked before the second element is read. That element, "fr", shows that
         // the list kept its order.
         return v._textTracks && v._textTracks->size() == 2 && (*v._textTracks)[1].language == "fr";
       }},
      {"chapters", Value{{"not", "a list"}}, [](const RCTVideo& v) { return !v._chapters; }},
      {"selectedAudioTrack", Value{{"type", "language"}, {"value", "de"}},
       [](const RCTVideo& v) {
         return v._selectedAudioTrackCriteria &&
                v._selectedAudioTrackCriteria->type == "language" &&
                v._selectedAudioTrackCriteria->value == "de";
       }},
  };
  for (const auto& c : cases) {
    // The return value tells whether the value was accepted; the field is checked separately
    // because an accepted value may still convert to nothing.
    EXPECT_TRUE(runtime->setProperty(tag, c.property, c.value)) << c.property;
    loop.runUntilIdle();  // a source is read in the load's first step, not in the setter
    EXPECT_TRUE(c.check(*view)) << c.property << " = " << c.value.dump();
  }
  // No value was refused (the source names no media, and its failure, which no listener
  // hears here, is logged as an error).
  for (const auto& line : runtime->log()) {
    EXPECT_NE(line.level, LogLevel::Warning) << line.message;
  }
}

// Booleans and floats are strict where strings are lenient: "true" and 1 are no booleans, true is
// no float, and null is refused for rate although it clears resizeMode. An undeclared property
// name is refused in the same way.
TEST_F(RCTVideoManagerTest, ValuesOfTheWrongKindAreRefusedWithAWarning) {
  const std::pair<const char*, Value> refused[] = {
      {"paused", "true"}, {"volume", true}, {"rate", nullptr}, {"muted", 1}, {"noSuchProperty", 1},
  };
  for (const auto& [property, value] : refused) {
    EXPECT_FALSE(runtime->setProperty(tag, property, value)) << property;
  }
  // A refused value leaves the field as it was, here at the values a new view starts with.
  EXPECT_FALSE(view->_paused);
  EXPECT_EQ(view->_volume, 1.0f);
  EXPECT_EQ(view->_rate, 1.0f);
  EXPECT_FALSE(view->_muted);
  // One log line for each refusal, five in all; a second warning for the same value would fail
  // this.
  ASSERT_EQ(runtime->log().size(), std::size(refused));
  for (const auto& line : runtime->log()) EXPECT_EQ(line.level, LogLevel::Warning);
}

// Two views receive interleaved commands, and the values are chosen so that order shows. Volume
// goes 0.25 then 0.75 and must end at 0.75; the other view's pause goes true, false, true and must
// end true, which swapping the last two would turn to false.
TEST_F(RCTVideoManagerTest, CommandsReachTheirViewOnTheMainQueueInTheOrderSent) {
  const ViewTag other = runtime->createView();
  auto otherView = runtime->viewAs<RCTVideo>(other);
  runtime->sendCommand("setVolumeCmd", {tag, 0.25});
  runtime->sendCommand("setPlayerPauseStateCmd", {other, true});
  runtime->sendCommand("seekCmd", {tag, 12.5, 100});
  runtime->sendCommand("setVolumeCmd", {tag, 0.75});
  runtime->sendCommand("setPlayerPauseStateCmd", {other, false});
  runtime->sendCommand("setPlayerPauseStateCmd", {other, true});
  EXPECT_EQ(view->_volume, 1.0f);  // nothing runs before the loop does
  EXPECT_FALSE(otherView->_paused);

  loop.runUntilIdle();
  EXPECT_EQ(view->_volume, 0.75f);
  EXPECT_TRUE(otherView->_paused);
  // The commands for one view must leave the other untouched, so each view is also checked for
  // what only the other was sent.
  EXPECT_FALSE(view->_paused);
  EXPECT_EQ(otherView->_volume, 1.0f);
  // No source was set, so the seek has no item to act on and is kept as pending with its target
  // time.
  EXPECT_TRUE(view->_pendingSeek);
  EXPECT_EQ(view->_pendingSeekTime, 12.5f);
  EXPECT_FALSE(otherView->_pendingSeek);
  EXPECT_TRUE(runtime->log().empty());
}

TEST_F(RCTVideoManagerTest, UnknownTagChangesNothingAndSettlesThePromiseCommands) {
  // The fixture has created just one view, and its tag is not this number.
  const ViewTag unknown = 999;
  runtime->sendCommand("setVolumeCmd", {unknown, 0.5});
  runtime->sendCommand("setPlayerPauseStateCmd", {unknown, true});
  runtime->sendCommand("seekCmd", {unknown, 3, 0});
  runtime->sendCommand("setFullScreenCmd", {unknown, true});
  const auto save = runtime->sendCommand("save", {unknown, Value::object()});
  const auto position = runtime->sendCommand("getCurrentPosition", {unknown});
  loop.runUntilIdle();

  EXPECT_EQ(view->_volume, 1.0f);
  EXPECT_FALSE(view->_paused);
  EXPECT_FALSE(view->_pendingSeek);
  // Promise commands give back an index into the runtime's promises, and both must be present
  // before they are dereferenced below.
  ASSERT_TRUE(save && position);
  const auto& saved = runtime->promises()[*save];
  EXPECT_EQ(saved.state, State::Rejected);
  EXPECT_EQ(saved.code, "ERROR_ASSET_NIL");
  EXPECT_EQ(saved.message, "Asset is nil");
  EXPECT_EQ(saved.error, nullptr);
  // The call count catches a promise settled twice, which the state alone would not show.
  EXPECT_EQ(saved.calls, 1);
  const auto& asked = runtime->promises()[*position];
  EXPECT_EQ(asked.state, State::Rejected);
  EXPECT_EQ(asked.code, "PLAYER_NOT_AVAILABLE");
  EXPECT_EQ(asked.message, "Player is not initialized.");
  EXPECT_EQ(asked.calls, 1);
  // Each one is a warning naming the command and the tag.
  std::vector<std::string> warnings;
  // Only warnings are collected, so lines of another level do not disturb the comparison.
  for (const auto& line : runtime->log()) {
    if (line.level == LogLevel::Warning) warnings.push_back(line.message);
  }
  // The warnings come in the order the commands were sent, with promise commands in the same
  // sequence as the plain ones.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"setVolumeCmd: no RCTVideo has the view tag 999",
                                      "setPlayerPauseStateCmd: no RCTVideo has the view tag 999",
                                      "seekCmd: no RCTVideo has the view tag 999",
                                      "setFullScreenCmd: no RCTVideo has the view tag 999",
                                      "save: no RCTVideo has the view tag 999",
                                      "getCurrentPosition: no RCTVideo has the view tag 999"}));
}

// The tag is valid here but the view has nothing loaded. The script gets the same codes as for an
// unknown tag, so it cannot tell the two situations apart by code.
TEST_F(RCTVideoManagerTest, PromiseCommandsOnAViewWithoutItemRejectOnce) {
  const auto save = runtime->sendCommand("save", {tag, Value{{"any", "option"}}});
  const auto position = runtime->sendCommand("getCurrentPosition", {tag});
  loop.runUntilIdle();
  EXPECT_EQ(runtime->promises()[*save].code, "ERROR_ASSET_NIL");
  EXPECT_EQ(runtime->promises()[*position].code, "PLAYER_NOT_AVAILABLE");
  EXPECT_EQ(runtime->promises()[*save].calls, 1);
  EXPECT_EQ(runtime->promises()[*position].calls, 1);
}

TEST_F(RCTVideoManagerTest, ARemovedViewIsNoLongerReachedByCommands) {
  runtime->removeView(tag);
  runtime->sendCommand("setVolumeCmd", {tag, 0.5});
  loop.runUntilIdle();
  // The view object still exists through the fixture's pointer, so an unchanged volume means the
  // tag lookup failed, not that the object was gone.
  EXPECT_EQ(view->_volume, 1.0f);
}

// One bad argument refuses the whole command: the seek has a valid tag, but "12" is a string and
// not a number, so nothing becomes pending. Text is not parsed for tags either, so "1" names no
// view.
TEST_F(RCTVideoManagerTest, ArgumentsThatDoNotConvertAreRefusedAndThePromiseRejected) {
  runtime->sendCommand("setVolumeCmd", {nullptr, 0.5});
  runtime->sendCommand("seekCmd", {tag, "12", 0});
  const auto position = runtime->sendCommand("getCurrentPosition", {"1"});
  loop.runUntilIdle();
  EXPECT_EQ(view->_volume, 1.0f);
  EXPECT_FALSE(view->_pendingSeek);
  EXPECT_EQ(runtime->promises()[*position].state, State::Rejected);
  // One line for each of the three refused commands.
  EXPECT_EQ(runtime->log().size(), 3u);
}

TEST(RCTVideoManagerWithoutRuntime, ActionsRunWithNoViewAndPromisesStillSettle) {
  TestLoop loop;
  auto manager = std::make_shared<RCTVideoManager>();  // never given a runtime
  std::vector<std::string> outcomes;
  // Records only the code. It captures the list by reference, so the list has to outlive the loop
  // run in which the rejections arrive.
  auto reject = [&](const std::string& code, const std::string&, NSErrorPtr) {
    outcomes.push_back(code);
  };
  // The resolve callback is null, which works because both calls take the reject path.
  manager->getCurrentPosition(1, nullptr, reject);
  manager->save(1, Value::object(), nullptr, reject);
  // Starts as a real view so that null at the end proves the action ran and was handed no view;
  // had it never run, this view would still be there.
  std::shared_ptr<RCTVideo> seen = RCTVideo::make();
  manager->performOnVideoView(1, "seekCmd", [&](const std::shared_ptr<RCTVideo>& v) { seen = v; });
  manager.reset();  // gone before its work items run
  loop.runUntilIdle();
  // The codes appear in the order of the calls, even though the manager was released before the
  // loop ran.
  EXPECT_EQ(outcomes, (std::vector<std::string>{"PLAYER_NOT_AVAILABLE", "ERROR_ASSET_NIL"}));
  EXPECT_EQ(seen, nullptr);
}

// A number that no view tag can be names no view: it is not cut down to some tag.
TEST_F(RCTVideoManagerTest, TagsBeyondTheRangeOfTagsNameNoView) {
  // The values 9.3e18 and -9.3e18 lie just outside the signed 64-bit range, which ends near
  // 9.22e18, and 1e300 lies far outside. The loop variable hides the fixture's tag, so the
  // existing view is watched through its pointer.
  for (double tag : {1e300, -1e300, 9.3e18, -9.3e18}) {
    runtime->sendCommand("setVolumeCmd", {tag, 0.5});
    const auto position = runtime->sendCommand("getCurrentPosition", {tag});
    loop.runUntilIdle();
    EXPECT_EQ(view->_volume, 1.0f) << tag;
    ASSERT_TRUE(position);
    EXPECT_EQ(runtime->promises()[*position].code, "PLAYER_NOT_AVAILABLE") << tag;
  }
}
