// Descriptions of the player's tracks and time ranges, and the key window.
#include <algorithm>

#include "ios/Video/Features/RCTVideoUtils.h"
#include "platform/AVFoundation/AVAsyncLoading.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"

namespace {

// Gate shared by the duration and seekable-range queries: a missing player, a missing item or any
// status other than ready to play all give null, which those callers turn into zero. trackEntries
// does not use it, so tracks can be listed before the item is ready.
std::shared_ptr<AVPlayerItem> readyItem(const std::shared_ptr<AVPlayer>& player) {
  if (!player) return nullptr;
  auto item = player->currentItem.get();
  if (!item || item->status.get() != AVPlayerItemStatusReadyToPlay) return nullptr;
  return item;
}

// One map per option of `group` as `item` has it selected (no item: none selected).
std::vector<Value> trackEntries(const std::shared_ptr<AVPlayerItem>& item,
                                const std::shared_ptr<AVMediaSelectionGroup>& group) {
  std::vector<Value> entries;
  if (!group) return entries;
  std::shared_ptr<AVMediaSelectionOption> selected;
  if (item) {
    selected = item->currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group);
  }
  int index = 0;
  for (const auto& option : group->options()) {
    std::string title;
    if (!option->commonMetadata().empty()) {
      title = option->commonMetadata().front()->stringValue().value_or("");
    }
    entries.push_back(
        Value{{"index", index++},
              {"title", title},
              {"language", option->extendedLanguageTag().value_or("")},
              {"selected", selected && selected->displayName() == option->displayName()}});
  }
  return entries;
}

// The same once the group of the current item's asset has loaded.
Task<std::vector<Value>> loadTrackEntries(std::shared_ptr<AVPlayer> player,
                                          AVMediaCharacteristic characteristic) {
  if (!player || !player->currentItem.get()) co_return std::vector<Value>{};
  auto asset = player->currentItem.get()->asset();
  if (!asset) co_return std::vector<Value>{};
  auto loaded = co_await awaitMediaSelectionGroupForMediaCharacteristic(asset, characteristic);
  if (loaded.error) co_return std::vector<Value>{};
  // The selection is read now: the item may have changed while the group loaded.
  co_return trackEntries(player->currentItem.get(), loaded.value);
}

// The entries of the current item's group for `characteristic`, from what its asset has
// loaded.
std::vector<Value> loadedTrackEntries(const std::shared_ptr<AVPlayer>& player,
                                      const AVMediaCharacteristic& characteristic) {
  const auto item = player ? player->currentItem.get() : nullptr;
  const auto asset = item ? item->asset() : nullptr;
  if (!asset || !asset->isLoaded() || asset->loadError()) return {};
  return trackEntries(item, asset->mediaSelectionGroupForMediaCharacteristic(characteristic));
}

std::vector<TextTrack> textTracksOf(const std::vector<Value>& entries) {
  std::vector<TextTrack> tracks;
  for (const auto& entry : entries) tracks.emplace_back(entry);
  return tracks;
}

}  // namespace

Value RCTVideoUtils::calculatePlayableDuration(const std::shared_ptr<AVPlayer>& player,
                                               const std::optional<VideoSource>& source) {
  auto item = readyItem(player);
  if (!item) return 0;
  if (source && source->cropStart && source->cropEnd) {
    // In floating point from the start: the difference of two far-apart bounds does not fit
    // the bounds' integer type.
    return (static_cast<double>(*source->cropEnd) - static_cast<double>(*source->cropStart)) / 1000;
  }
  const CMTime now = item->currentTime();
  const auto& ranges = item->loadedTimeRanges.get();
  // The range that holds the position; at the very end of a range (the end of the media,
  // where playback stops) that range itself, though a range does not contain its end.
  auto holding = std::find_if(ranges.begin(), ranges.end(), [&now](const CMTimeRange& range) {
    return CMTimeRangeContainsTime(range, now);
  });
  if (holding == ranges.end()) {
    holding = std::find_if(ranges.begin(), ranges.end(), [&now](const CMTimeRange& range) {
      return CMTimeCompare(range.duration, kCMTimeZero) > 0 &&
             CMTimeCompare(CMTimeRangeGetEnd(range), now) == 0;
    });
  }
  if (holding == ranges.end()) return 0;
  const double end = CMTimeGetSeconds(CMTimeRangeGetEnd(*holding));
  if (!(end > 0)) return 0;
  if (source && source->cropStart) return end - static_cast<double>(*source->cropStart) / 1000;
  return end;
}

CMTimeRange RCTVideoUtils::playerItemSeekableTimeRange(const std::shared_ptr<AVPlayer>& player) {
  auto item = readyItem(player);
  // The emptiness check must come first, since front() on an empty vector is undefined.
  if (!item || item->seekableTimeRanges.get().empty()) return kCMTimeRangeZero;
  return item->seekableTimeRanges.get().front();
}

Task<std::vector<Value>> RCTVideoUtils::getAudioTrackInfo(std::shared_ptr<AVPlayer> player) {
  co_return co_await loadTrackEntries(std::move(player), AVMediaCharacteristicAudible);
}

Task<std::vector<TextTrack>> RCTVideoUtils::getTextTrackInfo(std::shared_ptr<AVPlayer> player) {
  co_return textTracksOf(
      co_await loadTrackEntries(std::move(player), AVMediaCharacteristicLegible));
}

std::vector<Value> RCTVideoUtils::audioTrackInfo(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  return loadedTrackEntries(player, AVMediaCharacteristicAudible);
}

std::vector<TextTrack> RCTVideoUtils::textTrackInfo(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  return textTracksOf(loadedTrackEntries(player, AVMediaCharacteristicLegible));
}

std::shared_ptr<UIWindow> RCTVideoUtils::getCurrentWindow() {
  std::shared_ptr<UIWindow> key;
  for (const auto& scene : UIApplication::sharedApplication().connectedScenes()) {
    // Connected scenes need not be window scenes; the cast gives null for the others, which are
    // skipped.
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
    if (!windowScene) continue;
    for (const auto& window : windowScene->windows()) {
      if (window->isKeyWindow()) key = window;
    }
  }
  return key;
}
