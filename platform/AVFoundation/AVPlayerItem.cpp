/*
 * Holds one item's settings, selections and log, and passes control between the player above it
 * and the engine's playback object below it. Requests such as seeks go down through playback_,
 * which is created the first time a player attaches the item and kept afterwards. Setters store
 * their value first and then signal a settings change, which does nothing while there is no
 * playback. Engine reports come up the other way: they update observable state, then tell the
 * attached player or post a notification.
 */
#include "platform/AVFoundation/AVPlayerItem.h"

#include <algorithm>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(std::shared_ptr<AVAsset> asset) {
  return std::make_shared<AVPlayerItem>(std::move(asset));
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const NSURL& url) {
  return playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
}

AVPlayerItem::AVPlayerItem(std::shared_ptr<AVAsset> asset) : asset_(std::move(asset)) {}

// Defined here because the header only forward-declares MediaPlayback, and destroying the
// unique_ptr needs the complete type.
AVPlayerItem::~AVPlayerItem() = default;

CMTime AVPlayerItem::currentTime() const {
  return playback_ ? playback_->currentTime() : kCMTimeZero;
}

std::optional<AVPlayerItem::NSDate> AVPlayerItem::currentDate() const {
  return playback_ ? playback_->currentDate() : std::nullopt;
}

void AVPlayerItem::seekToTime(CMTime time, SeekCompletion completion) {
  seekToTime(time, kCMTimeZero, kCMTimeZero, std::move(completion));
}

void AVPlayerItem::seekToTime(CMTime time, CMTime toleranceBefore, CMTime toleranceAfter,
                              SeekCompletion completion) {
  assertMainQueue();
  // An empty std::function throws when called, so a no-op stands in and the completion can be
  // called without a check.
  if (!completion) completion = [](bool) {};
  if (!playback_ || !CMTIME_IS_NUMERIC(time)) {
    // Nothing to move yet (never in a player) or nowhere to go: the seek does not happen.
    DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
    return;
  }
  playback_->seekToTime(time, toleranceBefore, toleranceAfter, std::move(completion));
}

void AVPlayerItem::cancelPendingSeeks() {
  if (playback_) playback_->cancelPendingSeeks();
}

void AVPlayerItem::setForwardPlaybackEndTime(CMTime time) {
  forwardPlaybackEndTime_ = time;
  settingsChanged();
}

void AVPlayerItem::setReversePlaybackEndTime(CMTime time) {
  reversePlaybackEndTime_ = time;
  settingsChanged();
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemOutput>& output) {
  if (!output || std::find(outputs_.begin(), outputs_.end(), output) != outputs_.end()) return;
  outputs_.push_back(output);
  settingsChanged();
}

void AVPlayerItem::removeOutput(const std::shared_ptr<AVPlayerItemOutput>& output) {
  outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), output), outputs_.end());
  settingsChanged();
}

std::shared_ptr<AVPlayerItemAccessLog> AVPlayerItem::accessLog() const {
  // A snapshot fixes the event count, not a copy: taken at 3 events, it still reports 3 after a
  // fourth is appended to the shared log.
  if (accessLogEvents_->empty()) return nullptr;
  return std::make_shared<AVPlayerItemAccessLog>(accessLogEvents_, accessLogEvents_->size());
}

void AVPlayerItem::selectMediaOption(const std::shared_ptr<AVMediaSelectionOption>& option,
                                     const std::shared_ptr<AVMediaSelectionGroup>& group) {
  assertMainQueue();
  // A null option passes this check and is stored below as an explicit empty selection; the
  // group's entry is not erased.
  if (!group || (option && !group->contains(option))) return;
  // The selections map is keyed by raw group pointer, so the group is retained once here before
  // its address becomes a key.
  if (std::find(selectionGroups_.begin(), selectionGroups_.end(), group) ==
      selectionGroups_.end()) {
    selectionGroups_.push_back(group);
  }
  selections_[group.get()] = option;
  // Compares object identity, so only the very group object the asset returns counts as the
  // legible one.
  if (group == asset_->mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible)) {
    legibleChoiceMade_ = true;
  }
  settingsChanged();
}

void AVPlayerItem::selectMediaOptionAutomaticallyInMediaSelectionGroup(
    const std::shared_ptr<AVMediaSelectionGroup>& group) {
  if (group) selectMediaOption(group->defaultOption(), group);
}

std::shared_ptr<AVMediaSelection> AVPlayerItem::currentMediaSelection() const {
  return std::make_shared<AVMediaSelection>(selections_);
}

void AVPlayerItem::reportStatus(AVPlayerItemStatus newStatus, NSErrorPtr failure) {
  // The error is stored before the status assignment, so an observer reacting to the failed status
  // can already read it.
  if (newStatus == AVPlayerItemStatusFailed) error_ = std::move(failure);
  status = newStatus;
  if (auto owner = player()) owner->itemStateDidChange();
}

// Both flags are assigned before the player is told, so it never decides from one new and one old
// value.
void AVPlayerItem::reportBuffering(bool bufferEmpty, bool likelyToKeepUp) {
  playbackBufferEmpty = bufferEmpty;
  playbackLikelyToKeepUp = likelyToKeepUp;
  if (auto owner = player()) owner->itemStateDidChange();
}

void AVPlayerItem::reportTracks(const std::vector<std::shared_ptr<AVAssetTrack>>& assetTracks) {
  std::vector<std::shared_ptr<AVPlayerItemTrack>> itemTracks;
  // The item holds its tracks and each track holds its handler, so a strong capture would form a
  // cycle and keep the item alive.
  std::weak_ptr<AVPlayerItem> weakSelf = weak_from_this();
  for (const auto& assetTrack : assetTracks) {
    auto track = std::make_shared<AVPlayerItemTrack>(assetTrack);
    const bool legible =
        assetTrack && assetTrack->hasMediaCharacteristic(AVMediaCharacteristicLegible);
    track->setEnabledChangeHandler([weakSelf, legible] {
      auto self = weakSelf.lock();
      if (!self) return;
      if (legible) self->legibleChoiceMade_ = true;
      self->settingsChanged();
    });
    itemTracks.push_back(std::move(track));
  }
  tracks = std::move(itemTracks);
}

void AVPlayerItem::resetMediaSelection() {
  for (const auto& characteristic :
       asset_->availableMediaCharacteristicsWithMediaSelectionOptions()) {
    auto group = asset_->mediaSelectionGroupForMediaCharacteristic(characteristic);
    if (std::find(selectionGroups_.begin(), selectionGroups_.end(), group) ==
        selectionGroups_.end()) {
      selectionGroups_.push_back(group);
    }
    // Written directly instead of through selectMediaOption, which would mark a legible choice and
    // signal the engine for every group: three groups give one signal here, not three.
    selections_[group.get()] = group->defaultOption();
  }
  legibleChoiceMade_ = false;
  settingsChanged();
}

void AVPlayerItem::reportAccessLogEvent(AVPlayerItemAccessLogEvent event) {
  // Appended before posting, so an observer that calls accessLog() finds the new event in its
  // snapshot.
  accessLogEvents_->push_back(std::move(event));
  postNotification(AVPlayerItemNewAccessLogEntryNotification);
}

void AVPlayerItem::reportPlayedToEndTime() {
  if (auto owner = player()) owner->itemDidPlayToEndTime();
  postNotification(AVPlayerItemDidPlayToEndTimeNotification);
}

void AVPlayerItem::reportFailedToPlayToEndTime(NSErrorPtr failure) {
  postNotification(AVPlayerItemFailedToPlayToEndTimeNotification,
                   {{AVPlayerItemFailedToPlayToEndTimeErrorKey, std::move(failure)}});
}

void AVPlayerItem::reportPlaybackStalled() {
  postNotification(AVPlayerItemPlaybackStalledNotification);
}

void AVPlayerItem::attachToPlayer(const std::shared_ptr<AVPlayer>& owner) {
  assertMainQueue();
  if (owner) {
    // Set before the playback is created and attached, so a report made during either step already
    // finds its player.
    player_ = owner;
    if (!playback_) playback_ = MediaEngine::current().createPlayback(shared_from_this());
    playback_->attach(owner);
    return;
  }
  // Cleared first, so reports caused by the steps below no longer reach the old player. The
  // playback itself stays, which keeps currentTime() answering from it and lets a later attach
  // reuse it.
  player_.reset();
  if (!playback_) return;
  playback_->cancelPendingSeeks();
  playback_->setEffectiveRate(0);
  playback_->attach(nullptr);
}

void AVPlayerItem::setPreferredPeakBitRate(double bitsPerSecond) {
  // An unchanged limit returns early and does not disturb the engine.
  if (bitsPerSecond == preferredPeakBitRate_) return;
  preferredPeakBitRate_ = bitsPerSecond;
  settingsChanged();
}

void AVPlayerItem::settingsChanged() {
  if (playback_) playback_->itemSettingsChanged();
}

void AVPlayerItem::postNotification(const std::string& name,
                                    std::map<std::string, std::any> userInfo) {
  // shared_from_this requires the item to be owned by a shared_ptr; it throws otherwise.
  NotificationCenter::defaultCenter().post(name, shared_from_this(), std::move(userInfo));
}
