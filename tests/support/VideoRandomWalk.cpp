/*
 * Drives video elements through a chosen sequence of actions and reports the first broken rule as
 * text. run() repeats step(), which performs one action, notes the players, items, layers and
 * controllers now in use, and checks rules that must hold at any time. After each round
 * finishRound() removes the elements, lets pending work end and checks that nothing was left
 * behind. The choices come from the chooser given to the constructor, and time moves only with the
 * loop. Application-wide singletons are part of the state, so they are reset before and after the
 * walk.
 */
#include "tests/support/VideoRandomWalk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>

#include "ios/Video/Features/KavriManager.h"
#include "ios/Video/Features/NowPlayingInfoCenterManager.h"
#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/core/NotificationCenter.h"
#include "platform/engine/sim/SimulatedEngine.h"

namespace {

// A value as the trace shows it; bytes that are not UTF-8 (sources may hold any) are replaced.
std::string describe(const Value& value) {
  // Printed on one line without indentation. The replace handler matters: the default one throws
  // on bytes that are not UTF-8, which would end the walk while it describes an action.
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

using namespace std::chrono_literals;

// Limits the elements on screen at one time, not the number made during a walk.
constexpr std::size_t kMaxViews = 6;

// Media addresses used by the walk. All but the subtitles are given behaviour in addCatalog().
const char* const kClip = "https://media.example/clip.mp4";
const char* const kShort = "https://media.example/short.mp4";
const char* const kLive = "https://media.example/live.m3u8";
const char* const kSlow = "https://media.example/slow.mp4";
const char* const kBroken = "https://media.example/broken.mp4";
const char* const kFailsLater = "https://media.example/fails-later.mp4";
const char* const kAudioOnly = "https://media.example/audio.m4a";
const char* const kSubtitles = "https://media.example/subs.vtt";

// Values of every kind, for a property or an argument that expects one of them.
const std::vector<Value>& anyKindValues() {
  // The large numbers test conversions: the largest unsigned 64-bit value does not fit a signed
  // one, and 1e300 fits a double but no built-in integer type.
  static const std::vector<Value> values = {
      Value(nullptr),
      Value(true),
      Value(false),
      Value(0),
      Value(-1),
      Value(1),
      Value(0.5),
      Value(250),
      Value(-1e30),
      Value(1e30),
      Value(1e300),
      Value(std::numeric_limits<double>::max()),
      Value(std::numeric_limits<std::int64_t>::min()),
      Value(std::numeric_limits<std::uint64_t>::max()),
      Value(""),
      Value("none"),
      Value("contain"),
      Value(" not a url "),
      Value::array(),
      Value::array({Value::object()}),
      Value::object(),
      Value{{"type", "language"}, {"value", "en"}},
  };
  return values;
}

// A property with values of roughly the kind it takes. `good` does not mean accepted: the lists
// also hold values out of range, unknown names and malformed entries.
struct PropertyValues {
  const char* name;
  std::vector<Value> good;
};

// The properties a script sets most, each with values it would send.
const std::vector<PropertyValues>& propertyTable() {
  // Built once, on first use. The position of an entry decides which choice selects it, so
  // reordering the table changes what a given sequence of choices does.
  static const std::vector<PropertyValues> table = {
      {"paused", {true, false}},
      {"muted", {true, false}},
      {"repeat", {true, false}},
      {"controls", {true, false}},
      {"fullscreen", {true, false}},
      {"fullscreenAutorotate", {true, false}},
      {"playInBackground", {true, false}},
      {"playWhenInactive", {true, false}},
      {"allowsExternalPlayback", {true, false}},
      {"automaticallyWaitsToMinimizeStalling", {true, false}},
      {"preventsDisplaySleepDuringVideoPlayback", {true, false}},
      {"showNotificationControls", {true, false}},
      {"filterEnabled", {true, false}},
      {"pictureInPicture", {true, false}},
      {"restoreUserInterfaceForPIPStopCompletionHandler", {true, false}},
      {"rate", {0, 0.5, 1, 2, -1, 1e9}},
      {"volume", {0, 0.5, 1, 2, -3}},
      {"maxBitRate", {0, 100000, -1, 1e12}},
      {"preferredForwardBufferDuration", {0, 5, -1}},
      {"progressUpdateInterval", {250, 1, 0, -5, 1e7, 1e30}},
      {"resizeMode", {"contain", "cover", "stretch", "none", "unknown"}},
      {"audioOutput", {"speaker", "earpiece", "x"}},
      {"ignoreSilentSwitch", {"ignore", "obey", "inherit", "x"}},
      {"mixWithOthers", {"mix", "duck", "inherit", "x"}},
      {"fullscreenOrientation", {"all", "landscape", "portrait", "x"}},
      {"filter",
       {"CIPhotoEffectNoir", "CISepiaTone", "CIColorInvert", "CINoSuchFilter", "", "CIVignette"}},
      {"adTagUrl", {"https://ads.example/tag", ""}},
      {"selectedAudioTrack",
       {Value{{"type", "language"}, {"value", "fr"}}, Value{{"type", "index"}, {"value", 1}},
        Value{{"type", "title"}, {"value", "English"}}, Value{{"type", "system"}},
        Value{{"type", "disabled"}}, Value{{"type", "index"}, {"value", 99}},
        Value{{"type", "index"}, {"value", -1}}, Value{{"type", "index"}, {"value", 1e300}},
        Value{{"type", 3}, {"value", "en"}}}},
      {"selectedTextTrack",
       {Value{{"type", "language"}, {"value", "en"}}, Value{{"type", "index"}, {"value", 0}},
        Value{{"type", "title"}, {"value", "Sideloaded"}}, Value{{"type", "system"}},
        Value{{"type", "disabled"}}, Value{{"type", "index"}, {"value", 1000000}},
        Value{{"type", "index"}, {"value", -1e300}}}},
      {"textTracks",
       {Value::array({Value{{"title", "Sideloaded"},
                            {"language", "de"},
                            {"type", "text/vtt"},
                            {"uri", kSubtitles}}}),
        Value::array({Value{{"uri", "https://media.example/missing.vtt"}}}),
        Value::array({Value{{"title", 3}, {"uri", nullptr}}, Value(4), Value("x")}),
        Value::array()}},
      {"chapters",
       {Value::array({Value{{"title", "One"}, {"startTime", 0}, {"endTime", 3}},
                      Value{{"title", "Two"},
                            {"startTime", 3},
                            {"endTime", 1e300},
                            {"uri", "https://media.example/thumb.png"}}}),
        Value::array({Value{{"startTime", -5}, {"endTime", -10}}, Value(nullptr)})}},
      {"subtitleStyle",
       {Value{{"fontSize", 20}, {"paddingTop", 2}, {"opacity", 0.5}},
        Value{{"fontSize", -1e300}, {"opacity", "x"}}}},
  };
  return table;
}

}  // namespace

VideoRandomWalk::VideoRandomWalk(Chooser choose, std::optional<std::uint64_t> backgroundSeed)
    : choose_(std::move(choose)) {
  // Set before anything else here can schedule background work, so all of it comes under the same
  // seed.
  if (backgroundSeed) loop_.shuffleBackground(*backgroundSeed);
  // These singletons outlive a walk. State left by earlier code would otherwise enter this one.
  UIApplication::sharedApplication().reset();
  AVAudioSession::resetForTesting();
  NowPlayingInfoCenterManager::resetForTesting();
  MPNowPlayingInfoCenter::resetForTesting();
  engine_ = SimulatedEngine::install();
  addCatalog();
  runtime_ = TestRuntime::make();
  // Taken once the runtime exists but before the first element, so what the runtime itself
  // registers is not later counted as a leak.
  baselineRegistrations_ = NotificationCenter::defaultCenter().registrationCount();
  baselineListed_ = KavriManager::shared().instanceList().size();
}

VideoRandomWalk::~VideoRandomWalk() {
  // All strong references go before the loop runs, so work caused by their destruction is drained
  // here and not left for the next user of the singletons.
  tags_.clear();
  runtime_.reset();
  players_.clear();
  items_.clear();
  layers_.clear();
  controllers_.clear();
  loop_.runUntilIdle();
  NowPlayingInfoCenterManager::resetForTesting();
  MPNowPlayingInfoCenter::resetForTesting();
  AVAudioSession::resetForTesting();
  UIApplication::sharedApplication().reset();
  // Removed last, because the work drained above may still call the engine.
  MediaEngine::setCurrent(nullptr);
}

void VideoRandomWalk::addCatalog() {
  // The only entry with two audio languages and a text track, so track selection has something to
  // choose between.
  engine_->add(kClip, SimMedia()
                          .duration(10)
                          .video(1920, 1080)
                          .audio("en", "English")
                          .audio("fr", "Français")
                          .text("en", "English")
                          .cue(1, 3, "Hello")
                          .cue(4, 6, "World")
                          .accessLog(0, 2e6, 3e6)
                          .keyframeInterval(2));
  engine_->add(kShort, SimMedia().duration(1.5).video(640, 360).audio("en"));
  engine_->add(kLive, SimMedia().live().video(1280, 720).audio("en"));
  // Half of the steps in advanceClock() are shorter than the 700 ms load delay, so other actions
  // can land while a load is still pending.
  engine_->add(kSlow, SimMedia().duration(30).video(1280, 720).loadDelay(700ms).seekDelay(300ms));
  engine_->add(kBroken, SimMedia().failWith(-11800, "The media could not be decoded"));
  // Unlike the broken entry above, this one has a duration and a picture, and its failure is set
  // at 2 within a duration of 8.
  engine_->add(kFailsLater, SimMedia().duration(8).video(320, 240).failToPlayToEndAt(2, -11819));
  engine_->add(kAudioOnly, SimMedia().duration(5).audio("en").withoutSelectionGroups());
}

ViewTag VideoRandomWalk::createView() {
  const ViewTag tag = runtime_->createView();
  // Most elements listen to everything; some to nothing, so that absent callbacks are walked.
  if (pick(4) != 0) runtime_->listenToAll(tag);
  tags_.push_back(tag);
  // Held weakly and kept after the element is removed, which is how finishRound() can tell whether
  // the view really died.
  views_.push_back(runtime_->viewAs<RCTVideo>(tag));
  return tag;
}

ViewTag VideoRandomWalk::anyTag() {
  // The empty list is tested first: there is then no tag to pick, and the draw from 16 is skipped.
  if (tags_.empty() || pick(16) == 0) {
    // A tag that names nothing: never made, or made and removed.
    return pick(2) == 0 ? ViewTag(1000 + pick(8)) : ViewTag(1 + pick(8));
  }
  return pickFrom(tags_);
}

std::shared_ptr<RCTVideo> VideoRandomWalk::anyView() {
  // Null when there are no elements, so callers must check.
  if (tags_.empty()) return nullptr;
  return runtime_->viewAs<RCTVideo>(pickFrom(tags_));
}

Value VideoRandomWalk::anyValue() {
  return pickFrom(anyKindValues());
}

Value VideoRandomWalk::sourceValue() {
  // Ranges from catalog entries through addresses the catalog does not have, local paths and
  // malformed text to values that are not strings.
  static const std::vector<Value> uris = {kClip,
                                          kShort,
                                          kLive,
                                          kSlow,
                                          kBroken,
                                          kFailsLater,
                                          kAudioOnly,
                                          "https://media.example/unknown.mp4",
                                          "/tmp/no-such-file.mp4",
                                          "file:///tmp/none.mp4",
                                          "ph://no-such-asset",
                                          "not a url",
                                          "",
                                          "main",
                                          Value(42),
                                          Value(nullptr)};
  // Here the whole source may be something other than an object.
  if (pick(10) == 0) return anyValue();
  Value source = Value::object();
  source["uri"] = pickFrom(uris);
  source["isNetwork"] = pick(2) == 0;
  // Chosen without regard to the address, so the type can contradict it.
  if (pick(3) == 0) source["type"] = pick(2) == 0 ? "mp4" : "m3u8";
  if (pick(3) == 0) source["isAsset"] = pick(2) == 0;
  if (pick(3) == 0) {
    // Includes a negative start, one far beyond any catalog duration, and a number sent as text.
    static const std::vector<Value> positions = {0, 1500, -1000, 1e300, 9999999, "100"};
    source["startPosition"] = pickFrom(positions);
  }
  if (pick(4) == 0) {
    // Start and end are drawn separately, so the end can come first, as with 2000 and 500.
    static const std::vector<Value> crops = {0, 500, 2000, -100, 1e300, 9.2233720368547758e18};
    source["cropStart"] = pickFrom(crops);
    source["cropEnd"] = pickFrom(crops);
  }
  if (pick(4) == 0) {
    source["metadata"] = Value{{"title", "Title"},
                               {"subtitle", pick(2) == 0 ? Value("Sub") : Value(3)},
                               {"description", "Text"},
                               {"artist", "Artist"},
                               {"imageUri", pick(2) == 0 ? "https://media.example/art.png" : ""}};
  }
  if (pick(4) == 0) {
    // Only the first entry is a full pair of strings; the second has a number as key and no value,
    // and the third is null.
    source["requestHeaders"] =
        Value::array({Value{{"key", "Authorization"}, {"value", "Bearer secret"}},
                      Value{{"key", 4}}, Value(nullptr)});
  }
  return source;
}

void VideoRandomWalk::setSomeProperty() {
  const ViewTag tag = anyTag();
  // The source is handled apart from the table because its value is put together anew for each
  // call.
  if (pick(8) == 0) {
    lastAction_ = "set src of " + std::to_string(tag);
    const Value source = sourceValue();
    lastAction_ += " to " + describe(source);
    runtime_->setProperty(tag, "src", source);
    return;
  }
  const auto& property = pickFrom(propertyTable());
  // One choice in four ignores the property's kind, so "paused" may be sent an object or 1e300.
  const Value value = pick(4) == 0 ? anyValue() : pickFrom(property.good);
  lastAction_ =
      "set " + std::string(property.name) + " of " + std::to_string(tag) + " to " + describe(value);
  // The answer is ignored: a refused value or an unknown tag is an ordinary outcome here, not a
  // problem to report.
  runtime_->setProperty(tag, property.name, value);
}

void VideoRandomWalk::sendSomeCommand() {
  // Usually a number, though anyTag() may itself give one that names no element. One choice in
  // twenty may not be a number at all.
  const Value tag = pick(20) == 0 ? anyValue() : Value(anyTag());
  // 9.9, 10 and 100 lie just below, at and far above the duration of 10 given to the clip.
  static const std::vector<Value> times = {0, 1, 2.5, 9.9, 10, 100, -1, 1e300, -1e300};
  static const std::vector<Value> tolerances = {0, 100, 2000, -5, 1e300};
  static const std::vector<Value> saveOptions = {Value::object(), Value(nullptr),
                                                 Value{{"unknown", 1}}};
  Value arguments;
  std::string method;
  switch (pick(6)) {
    case 0:
      method = "seekCmd";
      arguments = {tag, pickFrom(times), pickFrom(tolerances)};
      break;
    case 1:
      method = "setPlayerPauseStateCmd";
      arguments = {tag, pick(2) == 0};
      break;
    case 2:
      method = "setVolumeCmd";
      arguments = {tag, pick(2) == 0 ? Value(0.25) : anyValue()};
      break;
    case 3:
      method = "setFullScreenCmd";
      arguments = {tag, pick(2) == 0};
      break;
    case 4:
      method = "save";
      arguments = {tag, pickFrom(saveOptions)};
      break;
    default:
      method = "getCurrentPosition";
      // Written out as an array because braces around a single Value may be read as a copy of it,
      // not as a list of one.
      arguments = Value::array({tag});
      break;
  }
  // Now and then the wrong number of arguments.
  if (pick(25) == 0) arguments.push_back(1);
  lastAction_ = "command " + method + " " + describe(arguments);
  // Only queued here. It runs when the loop does, so several commands and property changes can
  // pile up first.
  runtime_->sendCommand(method, std::move(arguments));
}

void VideoRandomWalk::injectSomething() {
  // Chosen before the action, so the choice is drawn even for the application-wide events that do
  // not use the view.
  auto view = anyView();
  switch (pick(9)) {
    case 0: {
      static const std::vector<UIApplicationState> states = {
          UIApplicationState::Active, UIApplicationState::Inactive, UIApplicationState::Background};
      const auto state = pickFrom(states);
      lastAction_ = "application state " + std::to_string(static_cast<int>(state));
      UIApplication::sharedApplication().transitionToState(state);
      return;
    }
    case 1: {
      static const std::vector<AVAudioSessionRouteChangeReason> reasons = {
          AVAudioSessionRouteChangeReasonOldDeviceUnavailable,
          AVAudioSessionRouteChangeReasonNewDeviceAvailable,
          AVAudioSessionRouteChangeReasonCategoryChange, AVAudioSessionRouteChangeReasonOverride};
      const auto reason = pickFrom(reasons);
      lastAction_ = "route change " + std::to_string(reason);
      AVAudioSession::sharedInstance()->postRouteChange(reason);
      return;
    }
    // Seven of the nine choices fall through to the player events below.
    default:
      break;
  }
  // There may be no element, or one that has no player at the moment.
  if (!view || !view->_player) {
    lastAction_ = "nothing to inject into";
    return;
  }
  auto player = view->_player;
  // Null when the player has no current item; the cases that need an item then do nothing.
  auto item = player->currentItem.get();
  switch (pick(6)) {
    case 0:
      lastAction_ = "stall";
      if (item) engine_->stall(item);
      break;
    case 1:
      lastAction_ = "resume";
      if (item) engine_->resume(item);
      break;
    case 2:
      lastAction_ = "external playback";
      engine_->setExternalPlaybackActive(player, pick(2) == 0);
      break;
    case 3:
      lastAction_ = "ready for display";
      engine_->setReadyForDisplay(player, pick(2) == 0);
      break;
    case 4:
      lastAction_ = "fail to play to end";
      if (item)
        engine_->failToPlayToEnd(
            item, NSError::make("AVFoundationErrorDomain", -11819, "Playback failed"));
      break;
    default:
      lastAction_ = "export failure";
      // Addressed to the engine as a whole, not to the chosen player. Passing nullptr is the
      // choice without an error.
      engine_->failExportsWith(
          pick(2) == 0 ? NSError::make("AVFoundationErrorDomain", -11800, "Export failed")
                       : nullptr);
      break;
  }
}

void VideoRandomWalk::advanceClock() {
  // The zero step is there on purpose of the loop alone: it calls advance() without moving the
  // time. The longest step is longer than the clip's duration of 10.
  static const std::vector<Duration> steps = {0ms, 1ms, 50ms, 250ms, 700ms, 1s, 3s, 11s};
  const Duration d = pickFrom(steps);
  // The count is divided as nanoseconds: 250 ms is 250000000, which prints as 250.
  lastAction_ = "advance " + std::to_string(d.count() / 1000000) + " ms";
  // Printed before the clock moves, and flushed, so the trace names this action even if advancing
  // never returns. step() prints it again afterwards.
  if (trace_) std::cerr << "(" << lastAction_ << ")" << std::endl;
  loop_.advance(d);
}

// Collects objects for the checks at the end of the round. Players and items are held strongly, so
// their observers can still be counted after the views are gone. Layers and controllers are held
// weakly, because the check for those is that they have died.
void VideoRandomWalk::remember(const std::shared_ptr<RCTVideo>& view) {
  auto keep = [](auto& list, const auto& object) {
    if (object && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
  };
  auto follow = [](auto& list, const auto& object) {
    // Compares by locking each entry, so an object already followed is not added twice.
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const auto& weak) { return weak.lock() == object; });
    if (object && !known) list.push_back(object);
  };
  keep(players_, view->_player);
  keep(items_, view->_playerItem);
  // The player's current item may differ from the one the view holds, so both are kept.
  if (view->_player) keep(items_, view->_player->currentItem.get());
  follow(layers_, view->_playerLayer);
  follow(controllers_,
         std::static_pointer_cast<AVPlayerViewController>(view->_playerViewController));
}

std::optional<std::string> VideoRandomWalk::step() {
  // The case counts are weights out of 16: one creates, one removes or idles, five set a property,
  // three send a command, two inject an event and four advance the clock.
  switch (pick(16)) {
    case 0:
      if (tags_.size() < kMaxViews) {
        lastAction_ = "create view " + std::to_string(createView());
      } else {
        lastAction_ = "create view: enough views";
      }
      break;
    case 1:
      // Without elements, or on two of the three choices, the step runs the loop until idle.
      if (!tags_.empty() && pick(3) == 0) {
        const std::size_t index = pick(static_cast<std::uint32_t>(tags_.size()));
        lastAction_ = "remove view " + std::to_string(tags_[index]);
        // The tag is passed by value and removeView() leaves the list alone, so the entry is
        // erased separately afterwards.
        removeView(tags_[index]);
        tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(index));
      } else {
        lastAction_ = "run until idle";
        loop_.runUntilIdle();
      }
      break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      setSomeProperty();
      break;
    case 7:
    case 8:
    case 9:
      sendSomeCommand();
      break;
    case 10:
    case 11:
      injectSomething();
      break;
    default:
      advanceClock();
      break;
  }
  if (trace_) std::cerr << lastAction_ << std::endl;
  // Done after each action because the next one may replace a player or an item. Something made
  // and dropped within a single step is not seen.
  for (const auto& tag : tags_) {
    if (auto view = runtime_->viewAs<RCTVideo>(tag)) remember(view);
  }
  return checkStep();
}

// Adds an element with a source given by the caller and not a chosen one. No check runs here; the
// next step() does that.
void VideoRandomWalk::startWithSource(const Value& source) {
  const ViewTag tag = createView();
  lastAction_ = "set src of " + std::to_string(tag) + " to " + describe(source);
  runtime_->setProperty(tag, "src", source);
}

void VideoRandomWalk::removeView(ViewTag tag) {
  // Events recorded so far are moved aside first, so the second takeEvents() holds only what the
  // removal itself caused.
  auto recorded = runtime_->takeEvents();
  unchecked_.insert(unchecked_.end(), recorded.begin(), recorded.end());
  runtime_->removeView(tag);
  // What the element's own teardown reports (the pause, for one) is let through; nothing may
  // follow it.
  for (auto& event : runtime_->takeEvents()) {
    // Other elements may report something during the removal; their events are kept for
    // checkStep().
    if (event.tag != tag) unchecked_.push_back(std::move(event));
  }
  // From here on checkStep() treats an event with this tag as a problem. Tags are not reused
  // within a runtime, so the entry never has to be taken out.
  removedTags_.insert(tag);
}

// Checks what must hold after any action: no event for a removed element, no promise answered
// twice, and a list of instances that matches the live views. Answers the first problem found, or
// nothing.
std::optional<std::string> VideoRandomWalk::checkStep() {
  auto recorded = runtime_->takeEvents();
  unchecked_.insert(unchecked_.end(), recorded.begin(), recorded.end());
  // The exchange empties the list before the loop, so each event is examined once even when a
  // problem ends the loop early.
  for (const auto& event : std::exchange(unchecked_, {})) {
    if (removedTags_.count(event.tag) != 0) {
      return event.name + " reached the removed element " + std::to_string(event.tag);
    }
  }
  const auto& promises = runtime_->promises();
  for (std::size_t i = 0; i < promises.size(); ++i) {
    // A promise with no answer yet is fine at this point; checkRoundEnd() is where it must have
    // one.
    if (promises[i].calls > 1) {
      return "promise " + std::to_string(i) + " of " + promises[i].method + " answered " +
             std::to_string(promises[i].calls) + " times";
    }
  }
  std::size_t alive = 0;
  const auto& listed = KavriManager::shared().instanceList();
  for (const auto& weak : views_) {
    auto view = weak.lock();
    // Views that have died stay in the list as expired entries until the round ends, and are
    // passed over.
    if (!view) continue;
    ++alive;
    if (std::find(listed.begin(), listed.end(), view.get()) == listed.end()) {
      return "a live view is not listed";
    }
  }
  // Each live view was found above, so a difference in size means extra entries: with a baseline
  // of 0, three listed and two alive, one entry belongs to no live view.
  if (listed.size() != baselineListed_ + alive) {
    return std::to_string(listed.size() - baselineListed_) + " views listed, " +
           std::to_string(alive) + " alive";
  }
  return std::nullopt;
}

// Ends a round: removes the elements, drains the loop, then checks for leftovers. The order
// matters, since work still in flight may rightly hold a view or leave a promise unanswered. The
// lists of tracked objects are emptied for the next round, but the removed tags are kept, so an
// event that arrives rounds later is still noticed.
std::optional<std::string> VideoRandomWalk::finishRound() {
  lastAction_ = "end of round";
  for (const auto& tag : tags_) removeView(tag);
  tags_.clear();
  // Everything still in flight (loads, seeks, exports, promise answers) comes to its end.
  for (int i = 0; i < 8; ++i) loop_.advance(5s);
  loop_.runUntilIdle();
  // Catches events and second answers that came only while the loop was draining.
  if (auto problem = checkStep()) return problem;
  for (const auto& weak : views_) {
    // remember() holds players and items but no view, so a view still alive here is held by
    // something outside the walk's own lists.
    if (!weak.expired()) return "a removed view is still alive";
  }
  // Kept in a variable and not returned at once: the check reads the lists, and they must be
  // cleared whatever it finds.
  auto problem = checkRoundEnd();
  views_.clear();
  players_.clear();
  items_.clear();
  layers_.clear();
  controllers_.clear();
  // Letting go of the last players and items may queue more work, which is finished before the
  // next round starts.
  loop_.runUntilIdle();
  return problem;
}

// Looks for what the removed views may have left behind. It relies on finishRound() having drained
// the loop and on the lists filled by remember().
std::optional<std::string> VideoRandomWalk::checkRoundEnd() {
  const auto& promises = runtime_->promises();
  for (std::size_t i = 0; i < promises.size(); ++i) {
    // Now exactly one answer is required, so 0 is a problem as well as 2. The runtime keeps its
    // promises for its whole life, so those of earlier rounds are checked again.
    if (promises[i].calls != 1) {
      return "promise " + std::to_string(i) + " of " + promises[i].method + " answered " +
             std::to_string(promises[i].calls) + " times";
    }
  }
  const std::size_t registrations = NotificationCenter::defaultCenter().registrationCount();
  // Compared for equality, so removing a registration that the views did not make is noticed as
  // well as leaving one.
  if (registrations != baselineRegistrations_) {
    return std::to_string(registrations) + " notification registrations remain, " +
           std::to_string(baselineRegistrations_) + " before the views";
  }
  auto& nowPlaying = *NowPlayingInfoCenterManager::shared();
  // The count and the current player are checked separately, since either could be left over
  // without the other.
  if (nowPlaying.playerCount() != 0 || nowPlaying.currentPlayer()) {
    return std::to_string(nowPlaying.playerCount()) + " players remain in now playing";
  }
  for (const auto& layer : layers_) {
    if (!layer.expired()) return "a player layer outlived its view";
  }
  for (const auto& controller : controllers_) {
    if (auto alive = controller.lock()) {
      // The message says whether the host still presents the controller or has it as a child,
      // which points to who is holding it. lock() adds a reference of its own, so one is taken
      // off: a count of 3 is reported as 2.
      const auto& host = runtime_->hostViewController();
      const auto& children = host->childViewControllers();
      const bool child = std::find(children.begin(), children.end(), alive) != children.end();
      return std::string("a player view controller outlived its view") +
             (host->presentedViewController() == alive ? " (still presented)" : "") +
             (child ? " (still a child of the host)" : "") + ", use count " +
             std::to_string(alive.use_count() - 1);
    }
  }
  // The walk's own reference keeps each player alive here, so an observer count above zero means
  // an observation was not ended when its view went away.
  for (const auto& player : players_) {
    const std::size_t observers =
        player->rate.observerCount() + player->timeControlStatus.observerCount() +
        player->volume.observerCount() + player->muted.observerCount() +
        player->externalPlaybackActive.observerCount() + player->currentItem.observerCount() +
        player->status.observerCount() + player->readyForDisplay.observerCount();
    if (observers != 0) return std::to_string(observers) + " observations of a player remain";
    if (player->timeObserverCount() != 0) return "a periodic time observer remains";
  }
  // Covers items that were replaced during the round too, since remember() kept each one it saw.
  for (const auto& item : items_) {
    const std::size_t observers =
        item->status.observerCount() + item->playbackBufferEmpty.observerCount() +
        item->playbackLikelyToKeepUp.observerCount() + item->playbackBufferFull.observerCount() +
        item->tracks.observerCount() + item->duration.observerCount() +
        item->presentationSize.observerCount() + item->loadedTimeRanges.observerCount() +
        item->seekableTimeRanges.observerCount();
    if (observers != 0) return std::to_string(observers) + " observations of an item remain";
  }
  return std::nullopt;
}

// Answers the first problem with its step number and last action, or nothing when all steps pass.
// `roundLength` must not be 0, as it is used as a divisor.
std::optional<std::string> VideoRandomWalk::run(std::uint64_t steps, std::uint64_t roundLength) {
  for (std::uint64_t i = 1; i <= steps; ++i) {
    if (auto problem = step()) {
      return "step " + std::to_string(i) + " (" + lastAction_ + "): " + *problem;
    }
    // Steps count from 1, and the last one closes a round even if it is short: 250 steps with a
    // length of 100 end rounds at 100, 200 and 250.
    if (i % roundLength == 0 || i == steps) {
      if (auto problem = finishRound()) {
        return "end of the round at step " + std::to_string(i) + ": " + *problem;
      }
    }
  }
  return std::nullopt;
}
