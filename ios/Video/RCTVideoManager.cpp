/*
 * Ties script-side names to RCTVideo setters and carries script commands to a view. The property
 * and event tables point straight at setters, while a command goes through three stages: a lambda
 * in the method table unpacks the arguments by position, the member function of the same name
 * wraps the work in a closure, and performOnVideoView finds the view on the main queue and runs
 * that closure. A failed lookup reaches the closure as a null view, so each closure must accept
 * null. Promise callbacks travel inside the closures and are settled from there.
 */
#include "ios/Video/RCTVideoManager.h"

#include <cmath>
#include <limits>

#include "ios/Video/Features/RCTVideoLog.h"
#include "ios/Video/Features/RCTVideoSave.h"
#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoEventPayloads.h"
#include "ios/Video/RCTVideoPropertyMaps.h"
#include "platform/core/Dispatch.h"

namespace {
// The factory has to return an object owned by a shared_ptr. Without such an owner weak_from_this
// gives an empty pointer, and each command would then run as if the manager were gone.
const RegisterViewManager registration({"RCTVideoManager", "",
                                        [] { return std::make_shared<RCTVideoManager>(); }});

// The view tag the script passed. A number no tag can be (not finite, or beyond the
// range of tags) names no view rather than being cut down to one that might.
ViewTag tagArgument(const ConvertedValue& value) {
  const double tag = std::get<double>(value);
  constexpr double kBeyondTags = 9.2e18;
  // The test must come before the cast, because converting a double that does not fit the integer
  // type is undefined behaviour. For example, NaN, 1e19 and -1e19 all end here, while 12.7 passes
  // and is cut to 12.
  if (!std::isfinite(tag) || std::fabs(tag) >= kBeyondTags) {
    return std::numeric_limits<ViewTag>::min();
  }
  return static_cast<ViewTag>(tag);
}
}  // namespace

// Keeps no reference to the new view; commands find it later through the runtime's tag lookup.
std::shared_ptr<UIView> RCTVideoManager::view() {
  assertMainQueue();
  return RCTVideo::make();
}

// The helper chosen for an entry has to suit the parameter type of its setter. Map and array
// entries also carry a description of their contents from RCTVideoPropertyMaps. The paused and
// fullscreen setters are shared with the commands, so a change to either setter affects both
// routes.
std::vector<PropDeclaration> RCTVideoManager::propConfig() const {
  return {
      mapProp("src", &RCTVideo::setSrc, RCTVideoPropertyMaps::src()),
      stringProp("adTagUrl", &RCTVideo::setAdTagUrl),
      floatProp("maxBitRate", &RCTVideo::setMaxBitRate),
      stringProp("resizeMode", &RCTVideo::setResizeMode),
      boolProp("repeat", &RCTVideo::setRepeat),
      boolProp("automaticallyWaitsToMinimizeStalling",
               &RCTVideo::setAutomaticallyWaitsToMinimizeStalling),
      boolProp("allowsExternalPlayback", &RCTVideo::setAllowsExternalPlayback),
      arrayProp("textTracks", &RCTVideo::setTextTracks, RCTVideoPropertyMaps::textTracks()),
      mapProp("selectedTextTrack", &RCTVideo::setSelectedTextTrack,
              RCTVideoPropertyMaps::selectedTrack()),
      mapProp("selectedAudioTrack", &RCTVideo::setSelectedAudioTrack,
              RCTVideoPropertyMaps::selectedTrack()),
      arrayProp("chapters", &RCTVideo::setChapters, RCTVideoPropertyMaps::chapters()),
      boolProp("paused", &RCTVideo::setPaused),
      boolProp("muted", &RCTVideo::setMuted),
      boolProp("controls", &RCTVideo::setControls),
      stringProp("audioOutput", &RCTVideo::setAudioOutput),
      floatProp("volume", &RCTVideo::setVolume),
      boolProp("playInBackground", &RCTVideo::setPlayInBackground),
      boolProp("preventsDisplaySleepDuringVideoPlayback",
               &RCTVideo::setPreventsDisplaySleepDuringVideoPlayback),
      floatProp("preferredForwardBufferDuration", &RCTVideo::setPreferredForwardBufferDuration),
      boolProp("playWhenInactive", &RCTVideo::setPlayWhenInactive),
      boolProp("pictureInPicture", &RCTVideo::setPictureInPicture),
      stringProp("ignoreSilentSwitch", &RCTVideo::setIgnoreSilentSwitch),
      stringProp("mixWithOthers", &RCTVideo::setMixWithOthers),
      floatProp("rate", &RCTVideo::setRate),
      boolProp("fullscreen", &RCTVideo::setFullscreen),
      boolProp("fullscreenAutorotate", &RCTVideo::setFullscreenAutorotate),
      stringProp("fullscreenOrientation", &RCTVideo::setFullscreenOrientation),
      stringProp("filter", &RCTVideo::setFilter),
      boolProp("filterEnabled", &RCTVideo::setFilterEnabled),
      floatProp("progressUpdateInterval", &RCTVideo::setProgressUpdateInterval),
      boolProp("restoreUserInterfaceForPIPStopCompletionHandler",
               &RCTVideo::setRestoreUserInterfaceForPIPStopCompletionHandler),
      mapProp("subtitleStyle", &RCTVideo::setSubtitleStyle, RCTVideoPropertyMaps::subtitleStyle()),
      boolProp("showNotificationControls", &RCTVideo::setShowNotificationControls),
  };
}

std::vector<EventDeclaration> RCTVideoManager::eventConfig() const {
  // The event list is expanded with a macro that supplies its own trailing comma. An entry (onX,
  // OnX) becomes eventProp("onX", &RCTVideo::setOnX, RCTVideoEventPayloads::onX()), so a new event
  // needs a setter and a payload function spelled to match, or this does not compile.
  return {
#define RCT_VIDEO_EVENT_DECLARATION(name, Name) \
  eventProp(#name, &RCTVideo::set##Name, RCTVideoEventPayloads::name()),
      RCT_VIDEO_EVENTS(RCT_VIDEO_EVENT_DECLARATION)
#undef RCT_VIDEO_EVENT_DECLARATION
  };
}

// The argument types, the argument names and the indices used on the argument list must stay in
// the same order. The boolean after the types is true for the two commands that use resolve and
// reject.
std::vector<MethodDeclaration> RCTVideoManager::methodsToExport() {
  using T = PropType;
  // A shared_ptr captured by the lambdas would keep the manager alive for as long as the table
  // exists.
  std::weak_ptr<RCTVideoManager> weakSelf = weak_from_this();
  // Each method holds the manager weakly: one that is gone runs the action with no view,
  // which for the promise commands still settles the promise.
  auto self = [weakSelf] { return weakSelf.lock(); };
  return {
      {"seekCmd",
       {T::Number, T::Number, T::Number},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) {
           m->seekCmd(tagArgument(a[0]), std::get<double>(a[1]), std::get<double>(a[2]));
         }
       },
       {"tag", "time", "tolerance"}},
      {"setPlayerPauseStateCmd",
       {T::Number, T::Boolean},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) m->setPlayerPauseStateCmd(tagArgument(a[0]), std::get<bool>(a[1]));
       },
       {"tag", "paused"}},
      {"setVolumeCmd",
       {T::Number, T::Float},
       false,
       [self](const auto& a, auto, auto) {
         // T::Float is read as float, whereas T::Number is read as double; changing a declared
         // type means changing the matching std::get too.
         if (auto m = self()) m->setVolumeCmd(tagArgument(a[0]), std::get<float>(a[1]));
       },
       {"tag", "volume"}},
      {"setFullScreenCmd",
       {T::Number, T::Boolean},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) m->setFullScreenCmd(tagArgument(a[0]), std::get<bool>(a[1]));
       },
       {"tag", "fullscreen"}},
      {"save",
       {T::Number, T::Map},
       true,
       [self](const auto& a, PromiseResolve resolve, PromiseReject reject) {
         const auto options = std::get<OptionalValue>(a[1]);
         if (auto m = self()) {
           m->save(tagArgument(a[0]), options, std::move(resolve), std::move(reject));
         } else {
           // Runs at once on the calling queue, with no hop to the main queue; the null item
           // stands for a missing view.
           RCTVideoSave::save(options, std::move(resolve), std::move(reject), nullptr);
         }
       },
       {"tag", "options"},
       RCTVideoSave::answer(),
       RCTVideoSave::rejectionCodes()},
      {"getCurrentPosition",
       {T::Number},
       true,
       [self](const auto& a, PromiseResolve resolve, PromiseReject reject) {
         if (auto m = self()) {
           m->getCurrentPosition(tagArgument(a[0]), std::move(resolve), std::move(reject));
         } else {
           // Uses the same code and message as the null-view branch of getCurrentPosition, so the
           // script cannot tell the two cases apart.
           reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
         }
       },
       {"tag"},
       ValueShape::number().named("PlaybackPosition", "Seconds."),
       {"PLAYER_NOT_AVAILABLE"}},
  };
}

// The command name is kept as a bare pointer until the queued work runs, so it must outlive this
// call; the callers here pass string literals.
void RCTVideoManager::performOnVideoView(ViewTag viewTag, const char* command, Action action) {
  std::weak_ptr<RCTVideoManager> weakSelf = weak_from_this();
  DispatchQueue::main().async([weakSelf, viewTag, command, action = std::move(action)] {
    auto self = weakSelf.lock();
    auto runtime = self ? self->runtime() : nullptr;
    // A missing manager and a missing runtime are handled alike, and neither logs a warning.
    if (!runtime) {
      action(nullptr);
      return;
    }
    // The cast gives null both for an unknown tag and for a tag that belongs to another kind of
    // view, so both get the same warning.
    auto view = std::dynamic_pointer_cast<RCTVideo>(runtime->viewForTag(viewTag));
    if (!view) {
      RCTVideoLogWarn(std::string(command) + ": no RCTVideo has the view tag " +
                      std::to_string(viewTag));
    }
    // Called even when the view is null, because the promise commands settle their promise inside
    // the action.
    action(view);
  });
}

void RCTVideoManager::seekCmd(ViewTag viewTag, double time, double tolerance) {
  performOnVideoView(viewTag, "seekCmd", [time, tolerance](const std::shared_ptr<RCTVideo>& view) {
    if (view) view->setSeek(time, tolerance);
  });
}

void RCTVideoManager::setPlayerPauseStateCmd(ViewTag viewTag, bool paused) {
  performOnVideoView(viewTag, "setPlayerPauseStateCmd",
                     [paused](const std::shared_ptr<RCTVideo>& view) {
                       if (view) view->setPaused(paused);
                     });
}

void RCTVideoManager::setVolumeCmd(ViewTag viewTag, float volume) {
  performOnVideoView(viewTag, "setVolumeCmd", [volume](const std::shared_ptr<RCTVideo>& view) {
    if (!view) return;
    // applyModifiers takes no argument, so the new volume has to be stored before the call.
    view->_volume = volume;
    view->applyModifiers();
  });
}

void RCTVideoManager::setFullScreenCmd(ViewTag viewTag, bool fullscreen) {
  performOnVideoView(viewTag, "setFullScreenCmd",
                     [fullscreen](const std::shared_ptr<RCTVideo>& view) {
                       if (view) view->setFullscreen(fullscreen);
                     });
}

void RCTVideoManager::save(ViewTag viewTag, const OptionalValue& options, PromiseResolve resolve,
                           PromiseReject reject) {
  // The options are copied into the closure because the caller's reference may be gone by the time
  // it runs. The player item is read only then, so the save uses the item the view holds at that
  // moment, not when the command was issued.
  performOnVideoView(viewTag, "save",
                     [options, resolve = std::move(resolve),
                      reject = std::move(reject)](const std::shared_ptr<RCTVideo>& view) {
                       // A tag without a player view saves "no item", which settles the promise.
                       RCTVideoSave::save(options, resolve, reject,
                                          view ? view->_playerItem : nullptr);
                     });
}

void RCTVideoManager::getCurrentPosition(ViewTag viewTag, PromiseResolve resolve,
                                         PromiseReject reject) {
  performOnVideoView(viewTag, "getCurrentPosition",
                     [resolve = std::move(resolve),
                      reject = std::move(reject)](const std::shared_ptr<RCTVideo>& view) {
                       if (view) {
                         // With a view present, settling the promise is left to
                         // getCurrentPlaybackTime, which receives both callbacks.
                         view->getCurrentPlaybackTime(resolve, reject);
                       } else {
                         reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
                       }
                     });
}
