#include "ios/Video/RCTVideoManager.h"

#include <cmath>
#include <limits>

#include "ios/Video/Features/RCTVideoSave.h"
#include "ios/Video/RCTVideo.h"
#include "platform/core/Dispatch.h"

namespace {
const RCTRegisterViewManager registration({"RCTVideoManager", "",
                                           [] { return std::make_shared<RCTVideoManager>(); }});

// The view tag the script passed. A number no tag can be (not finite, or beyond the
// range of tags) names no view rather than being cut down to one that might.
RCTViewTag tagArgument(const RCTConvertedValue& value) {
  const double tag = std::get<double>(value);
  constexpr double kBeyondTags = 9.2e18;
  if (!std::isfinite(tag) || std::fabs(tag) >= kBeyondTags) {
    return std::numeric_limits<RCTViewTag>::min();
  }
  return static_cast<RCTViewTag>(tag);
}
}  // namespace

std::shared_ptr<UIView> RCTVideoManager::view() {
  assertMainQueue();
  return RCTVideo::make();
}

std::vector<RCTPropDeclaration> RCTVideoManager::propConfig() const {
  return {
      RCTMapProp("src", &RCTVideo::setSrc),
      RCTStringProp("adTagUrl", &RCTVideo::setAdTagUrl),
      RCTFloatProp("maxBitRate", &RCTVideo::setMaxBitRate),
      RCTStringProp("resizeMode", &RCTVideo::setResizeMode),
      RCTBoolProp("repeat", &RCTVideo::setRepeat),
      RCTBoolProp("automaticallyWaitsToMinimizeStalling",
                  &RCTVideo::setAutomaticallyWaitsToMinimizeStalling),
      RCTBoolProp("allowsExternalPlayback", &RCTVideo::setAllowsExternalPlayback),
      RCTArrayProp("textTracks", &RCTVideo::setTextTracks),
      RCTMapProp("selectedTextTrack", &RCTVideo::setSelectedTextTrack),
      RCTMapProp("selectedAudioTrack", &RCTVideo::setSelectedAudioTrack),
      RCTArrayProp("chapters", &RCTVideo::setChapters),
      RCTBoolProp("paused", &RCTVideo::setPaused),
      RCTBoolProp("muted", &RCTVideo::setMuted),
      RCTBoolProp("controls", &RCTVideo::setControls),
      RCTStringProp("audioOutput", &RCTVideo::setAudioOutput),
      RCTFloatProp("volume", &RCTVideo::setVolume),
      RCTBoolProp("playInBackground", &RCTVideo::setPlayInBackground),
      RCTBoolProp("preventsDisplaySleepDuringVideoPlayback",
                  &RCTVideo::setPreventsDisplaySleepDuringVideoPlayback),
      RCTFloatProp("preferredForwardBufferDuration", &RCTVideo::setPreferredForwardBufferDuration),
      RCTBoolProp("playWhenInactive", &RCTVideo::setPlayWhenInactive),
      RCTBoolProp("pictureInPicture", &RCTVideo::setPictureInPicture),
      RCTStringProp("ignoreSilentSwitch", &RCTVideo::setIgnoreSilentSwitch),
      RCTStringProp("mixWithOthers", &RCTVideo::setMixWithOthers),
      RCTFloatProp("rate", &RCTVideo::setRate),
      RCTBoolProp("fullscreen", &RCTVideo::setFullscreen),
      RCTBoolProp("fullscreenAutorotate", &RCTVideo::setFullscreenAutorotate),
      RCTStringProp("fullscreenOrientation", &RCTVideo::setFullscreenOrientation),
      RCTStringProp("filter", &RCTVideo::setFilter),
      RCTBoolProp("filterEnabled", &RCTVideo::setFilterEnabled),
      RCTFloatProp("progressUpdateInterval", &RCTVideo::setProgressUpdateInterval),
      RCTBoolProp("restoreUserInterfaceForPIPStopCompletionHandler",
                  &RCTVideo::setRestoreUserInterfaceForPIPStopCompletionHandler),
      RCTMapProp("subtitleStyle", &RCTVideo::setSubtitleStyle),
      RCTBoolProp("showNotificationControls", &RCTVideo::setShowNotificationControls),
  };
}

std::vector<RCTEventDeclaration> RCTVideoManager::eventConfig() const {
  return {
#define RCT_VIDEO_EVENT_DECLARATION(name, Name) RCTEventProp(#name, &RCTVideo::set##Name),
      RCT_VIDEO_EVENTS(RCT_VIDEO_EVENT_DECLARATION)
#undef RCT_VIDEO_EVENT_DECLARATION
  };
}

std::vector<RCTMethodDeclaration> RCTVideoManager::methodsToExport() {
  using T = RCTPropType;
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
       }},
      {"setPlayerPauseStateCmd",
       {T::Number, T::Boolean},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) m->setPlayerPauseStateCmd(tagArgument(a[0]), std::get<bool>(a[1]));
       }},
      {"setVolumeCmd",
       {T::Number, T::Float},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) m->setVolumeCmd(tagArgument(a[0]), std::get<float>(a[1]));
       }},
      {"setFullScreenCmd",
       {T::Number, T::Boolean},
       false,
       [self](const auto& a, auto, auto) {
         if (auto m = self()) m->setFullScreenCmd(tagArgument(a[0]), std::get<bool>(a[1]));
       }},
      {"save",
       {T::Number, T::Map},
       true,
       [self](const auto& a, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject) {
         const auto options = std::get<OptionalValue>(a[1]);
         if (auto m = self()) {
           m->save(tagArgument(a[0]), options, std::move(resolve), std::move(reject));
         } else {
           RCTVideoSave::save(options, std::move(resolve), std::move(reject), nullptr);
         }
       }},
      {"getCurrentPosition",
       {T::Number},
       true,
       [self](const auto& a, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject) {
         if (auto m = self()) {
           m->getCurrentPosition(tagArgument(a[0]), std::move(resolve), std::move(reject));
         } else {
           reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
         }
       }},
  };
}

void RCTVideoManager::performOnVideoView(RCTViewTag reactTag, Action action) {
  std::weak_ptr<RCTVideoManager> weakSelf = weak_from_this();
  DispatchQueue::main().async([weakSelf, reactTag, action = std::move(action)] {
    auto self = weakSelf.lock();
    auto bridge = self ? self->bridge() : nullptr;
    if (!bridge) {
      action(nullptr);
      return;
    }
    action(std::dynamic_pointer_cast<RCTVideo>(bridge->viewForReactTag(reactTag)));
  });
}

void RCTVideoManager::seekCmd(RCTViewTag reactTag, double time, double tolerance) {
  performOnVideoView(reactTag, [time, tolerance](const std::shared_ptr<RCTVideo>& view) {
    if (view) view->setSeek(time, tolerance);
  });
}

void RCTVideoManager::setPlayerPauseStateCmd(RCTViewTag reactTag, bool paused) {
  performOnVideoView(reactTag, [paused](const std::shared_ptr<RCTVideo>& view) {
    if (view) view->setPaused(paused);
  });
}

void RCTVideoManager::setVolumeCmd(RCTViewTag reactTag, float volume) {
  performOnVideoView(reactTag, [volume](const std::shared_ptr<RCTVideo>& view) {
    if (!view) return;
    view->_volume = volume;
    view->applyModifiers();
  });
}

void RCTVideoManager::setFullScreenCmd(RCTViewTag reactTag, bool fullscreen) {
  performOnVideoView(reactTag, [fullscreen](const std::shared_ptr<RCTVideo>& view) {
    if (view) view->setFullscreen(fullscreen);
  });
}

void RCTVideoManager::save(RCTViewTag reactTag, const OptionalValue& options,
                           RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject) {
  performOnVideoView(reactTag, [options, resolve = std::move(resolve),
                                reject = std::move(reject)](const std::shared_ptr<RCTVideo>& view) {
    // A tag without a player view saves "no item", which settles the promise.
    RCTVideoSave::save(options, resolve, reject, view ? view->_playerItem : nullptr);
  });
}

void RCTVideoManager::getCurrentPosition(RCTViewTag reactTag, RCTPromiseResolveBlock resolve,
                                         RCTPromiseRejectBlock reject) {
  performOnVideoView(reactTag, [resolve = std::move(resolve),
                                reject = std::move(reject)](const std::shared_ptr<RCTVideo>& view) {
    if (view) {
      view->getCurrentPlaybackTime(resolve, reject);
    } else {
      reject("PLAYER_NOT_AVAILABLE", "Player is not initialized.", nullptr);
    }
  });
}
