/*
 * Keeps one of the registered players published as the now-playing information and turns remote
 * commands into actions on it. A rate observation on each registered player decides which one is
 * current; making a player current moves the quarter-second refresh to it, installs the command
 * handlers and publishes its item. A command looks up the current player when it arrives and goes
 * to that player's owner if one is alive, otherwise straight to the player. The registrations and
 * the current player are shared by all these paths without a mutex, so calls belong on the main
 * queue. Removing the last player ends remote control reception.
 */
#include "ios/Video/Features/NowPlayingInfoCenterManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>

#include "ios/Video/Features/RCTVideoLog.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/MediaPlayer/DesktopMediaControlsUnreachableNotification.h"
#include "platform/MediaPlayer/MPChangePlaybackPositionCommandEvent.h"
#include "platform/MediaPlayer/MPChangePlaybackVolumeCommandEvent.h"
#include "platform/MediaPlayer/MPMediaItemArtwork.h"
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIImage.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

namespace {

// The finest time scale a seek can ask for.
constexpr CMTimeScale kPreciseTimescale = INT32_MAX;

using MetadataList = std::vector<std::shared_ptr<AVMetadataItem>>;

// The asset's common metadata and the item's external metadata (which carries the source's
// own title, artist and artwork), one item per identifier: the external item wins over the
// asset's, and within one list the first item of an identifier is kept.
std::map<AVMetadataIdentifier, std::shared_ptr<AVMetadataItem>> mergedMetadata(
    const AVPlayerItem& item) {
  std::map<AVMetadataIdentifier, std::shared_ptr<AVMetadataItem>> merged;
  auto add = [&merged](const MetadataList& list, bool replace) {
    // Duplicates are settled within the list first, because assigning straight into `merged` would
    // let the last one win. With external titles "A" then "B" and an asset title "C", `own` keeps
    // "A", which then replaces "C".
    std::map<AVMetadataIdentifier, std::shared_ptr<AVMetadataItem>> own;
    for (const auto& entry : list) {
      // Null entries and entries without an identifier have no key to merge by and are skipped.
      if (entry && entry->identifier()) own.emplace(*entry->identifier(), entry);
    }
    for (auto& [identifier, entry] : own) {
      if (replace) {
        merged[identifier] = entry;
      } else {
        merged.emplace(identifier, entry);
      }
    }
  };
  if (item.asset()) add(item.asset()->commonMetadata(), false);
  add(item.externalMetadata(), true);
  return merged;
}

// The text of `identifier`, or "" when the item is missing or has no string value. The refresh
// merges into what is already published, so writing "" is what clears the title or artist of the
// previous item.
std::string stringFor(
    const std::map<AVMetadataIdentifier, std::shared_ptr<AVMetadataItem>>& metadata,
    const AVMetadataIdentifier& identifier) {
  auto it = metadata.find(identifier);
  if (it == metadata.end()) return "";
  return it->second->stringValue().value_or("");
}

// The artwork item of the metadata, or null.
std::shared_ptr<AVMetadataItem> artworkItemOf(
    const std::map<AVMetadataIdentifier, std::shared_ptr<AVMetadataItem>>& metadata) {
  auto it = metadata.find(AVMetadataCommonIdentifierArtwork);
  return it == metadata.end() ? nullptr : it->second;
}

// Artwork sized as the decoded image and answering it for any size asked; an empty image
// (zero size) when there is no artwork item, it holds no data, or the data is not an image.
std::shared_ptr<MPMediaItemArtwork> makeArtwork(const std::shared_ptr<AVMetadataItem>& item) {
  std::shared_ptr<UIImage> image;
  if (item) {
    if (auto data = item->dataValue()) image = UIImage::imageWithData(*data);
  }
  if (!image) image = std::make_shared<UIImage>(CGBitmap{});
  // The callback shares ownership of the image, so the decoded pixels live as long as the artwork
  // that answers with them.
  return std::make_shared<MPMediaItemArtwork>(image->size(), [image](CGSize) { return image; });
}

}  // namespace

// The constructor is private, so `std::make_shared` cannot be used here. The manager must still be
// owned by a shared_ptr, since its callbacks get their weak references from `weak_from_this()`.
const std::shared_ptr<NowPlayingInfoCenterManager>& NowPlayingInfoCenterManager::shared() {
  // Never destroyed: views may remove their players while the process exits.
  static auto* manager =
      new std::shared_ptr<NowPlayingInfoCenterManager>(new NowPlayingInfoCenterManager());
  return *manager;
}

NowPlayingInfoCenterManager::~NowPlayingInfoCenterManager() {
  cleanup();
}

// Skips released players instead of pruning them, so that the count stays a const read.
std::size_t NowPlayingInfoCenterManager::playerCount() const {
  return static_cast<std::size_t>(std::count_if(
      players_.begin(), players_.end(),
      [](const Registration& registration) { return !registration.player.expired(); }));
}

void NowPlayingInfoCenterManager::setReceivingRemoveControlEvents(bool receiving) {
  receivingRemoveControlEvents_ = receiving;
  auto& notifications = NotificationCenter::defaultCenter();
  // Removing the observer first keeps a repeated call with `true` from logging the same
  // notification twice.
  notifications.removeObserver(this, DesktopMediaControlsUnreachableNotification, nullptr);
  if (receiving) {
    // Where the desktop's media controls cannot be reached, remote control stays in-process;
    // the platform says so once, and so does the log, for whoever wonders why.
    notifications.addObserver(
        this, DesktopMediaControlsUnreachableNotification, nullptr, [](const Notification& note) {
          const auto* reason = note.userInfoValue<std::string>("reason");
          RCTVideoLogTrace("Kavri:the desktop's media controls are not reached: " +
                           (reason ? *reason : std::string("unknown reason")));
        });
    // Failures are ignored: remote commands still reach the application without playback
    // audio, which is better than none.
    auto session = AVAudioSession::sharedInstance();
    session->setCategory(AVAudioSessionCategoryPlayback, nullptr);
    session->setActive(true, nullptr);
    UIApplication::sharedApplication().beginReceivingRemoteControlEvents();
  } else {
    UIApplication::sharedApplication().endReceivingRemoteControlEvents();
  }
}

void NowPlayingInfoCenterManager::pruneReleasedPlayers() {
  std::erase_if(players_,
                [](const Registration& registration) { return registration.player.expired(); });
}

// Finds a player's entry by identity, or gives null. Released players are pruned first, so an
// expired entry, whose `lock()` gives null, is not compared. The pointer leads into `players_` and
// holds only until that vector next changes; a later call may itself prune and shift the entries.
NowPlayingInfoCenterManager::Registration* NowPlayingInfoCenterManager::registrationOf(
    const AVPlayer* player) {
  pruneReleasedPlayers();
  auto it = std::find_if(players_.begin(), players_.end(), [player](const Registration& entry) {
    return entry.player.lock().get() == player;
  });
  return it == players_.end() ? nullptr : &*it;
}

void NowPlayingInfoCenterManager::registerPlayer(const std::shared_ptr<AVPlayer>& player,
                                                 std::weak_ptr<NowPlayingCommandHandler> handler) {
  assertMainQueue();
  if (!player) return;
  if (Registration* registration = registrationOf(player.get())) {
    // A known player keeps its place and its rate observation. A second observation would run each
    // rate change through the manager twice.
    registration->handler = std::move(handler);
    return;
  }
  // Only the step from idle to receiving readies the audio session and begins reception; later
  // players find it already on.
  if (!receivingRemoveControlEvents_) setReceivingRemoveControlEvents(true);
  players_.push_back(Registration{player, observePlayers(player), std::move(handler)});
  // Also true when the former current player has been released, so the newcomer takes over even if
  // it is paused. Otherwise it waits until it starts playing.
  if (!currentPlayer_.lock()) setCurrentPlayer(player);
}

void NowPlayingInfoCenterManager::removePlayer(const std::shared_ptr<AVPlayer>& player) {
  assertMainQueue();
  if (!player) return;
  Registration* registration = registrationOf(player.get());
  if (registration == nullptr) return;
  // Ended before the entry goes, so that a later rate change of this player cannot make it current
  // again.
  registration->rateObservation.invalidate();
  // Entries are matched by address, as `registration` points into this same vector. The pointer
  // must not be used after this line.
  std::erase_if(players_, [&](const Registration& entry) { return &entry == registration; });

  if (currentPlayer_.lock() == player) {
    // The player leaves with its refresh: nothing may keep republishing a removed player.
    removePlaybackObserver();
    currentPlayer_.reset();
    // With the current player already reset, this publishes empty information and removes the
    // command handlers. Other registered players are not promoted here; one becomes current when
    // it next starts playing.
    updateNowPlayingInfo();
  }
  if (players_.empty()) cleanup();
}

void NowPlayingInfoCenterManager::cleanup() {
  players_.clear();
  removePlaybackObserver();
  invalidateCommandTargets();
  MPNowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(MPNowPlayingInfo{});
  setReceivingRemoveControlEvents(false);
  // The cached artwork holds a decoded image, which would otherwise stay in memory while nothing
  // is published.
  artworkItem_.reset();
  artwork_.reset();
}

void NowPlayingInfoCenterManager::removePlaybackObserver() {
  // If the observed player is already released there is nothing to remove the token from, and both
  // members are just cleared. This makes a repeated call harmless.
  if (auto holder = playbackObserverPlayer_.lock(); holder && playbackObserver_) {
    holder->removeTimeObserver(playbackObserver_);
  }
  playbackObserver_.reset();
  playbackObserverPlayer_.reset();
}

// Moves the refresh and the commands to `player`, which must not be null. Asking for the player
// that is already current changes nothing, so its observer and handlers stay in place.
void NowPlayingInfoCenterManager::setCurrentPlayer(const std::shared_ptr<AVPlayer>& player) {
  if (currentPlayer_.lock() == player) return;
  removePlaybackObserver();
  currentPlayer_ = player;
  // Handlers are installed before publishing because publishing a player without an item removes
  // them; in the reverse order they would remain for a player with nothing to show.
  registerCommandTargets();
  updateNowPlayingInfo();

  std::weak_ptr<NowPlayingInfoCenterManager> weakSelf = weak_from_this();
  // The refresh runs on the main queue, where all of the manager's state lives.
  playbackObserver_ = player->addPeriodicTimeObserverForInterval(
      CMTimeMake(1, 4), &DispatchQueue::main(), [weakSelf](CMTime) {
        if (auto self = weakSelf.lock()) self->updateNowPlayingInfo();
      });
  // Remembered apart from `currentPlayer_`, because the token has to be given back to the player
  // that issued it.
  playbackObserverPlayer_ = player;
}

void NowPlayingInfoCenterManager::updateNowPlayingInfo() {
  assertMainQueue();
  auto& infoCenter = MPNowPlayingInfoCenter::defaultCenter();
  auto player = currentPlayer_.lock();
  std::shared_ptr<AVPlayerItem> item = player ? player->currentItem.get() : nullptr;
  if (!item) {
    invalidateCommandTargets();
    infoCenter.setNowPlayingInfo(MPNowPlayingInfo{});
    return;
  }

  const auto metadata = mergedMetadata(*item);
  // Live means that the asset's duration is indefinite; an item without an asset is published as
  // not live.
  const bool isLive = item->asset() && CMTIME_IS_INDEFINITE(item->asset()->duration());

  // Starts from the published information, so keys not set below keep their values.
  MPNowPlayingInfo info = infoCenter.nowPlayingInfo().value_or(MPNowPlayingInfo{});
  info[MPMediaItemPropertyTitle] = stringFor(metadata, AVMetadataCommonIdentifierTitle);
  info[MPMediaItemPropertyArtist] = stringFor(metadata, AVMetadataCommonIdentifierArtist);
  info[MPMediaItemPropertyArtwork] = artworkFor(artworkItemOf(metadata));
  info[MPMediaItemPropertyPlaybackDuration] = CMTimeGetSeconds(item->duration.get());
  // std::round takes halves away from zero: 12.5 is shown as 13, 12.49 as 12.
  info[MPNowPlayingInfoPropertyElapsedPlaybackTime] =
      std::round(CMTimeGetSeconds(item->currentTime()));
  info[MPNowPlayingInfoPropertyPlaybackRate] = player->rate.get();
  info[MPNowPlayingInfoPropertyIsLiveStream] = isLive;
  info[MPNowPlayingInfoPropertyPlaybackVolume] = player->volume.get();
  infoCenter.setNowPlayingInfo(std::move(info));
}

std::shared_ptr<MPMediaItemArtwork> NowPlayingInfoCenterManager::artworkFor(
    const std::shared_ptr<AVMetadataItem>& item) {
  // The refresh runs four times a second: the image is decoded once per artwork item.
  if (!artwork_ || item != artworkItem_) {
    artworkItem_ = item;
    artwork_ = makeArtwork(item);
  }
  return artwork_;
}

void NowPlayingInfoCenterManager::registerCommandTargets() {
  // Clears the earlier handlers first, so that changing the current player does not leave two
  // handlers answering one command.
  invalidateCommandTargets();
  std::weak_ptr<NowPlayingInfoCenterManager> weakSelf = weak_from_this();
  // Each handler finds the player to act on when the command arrives, or fails. The
  // player's owner, when it registered a handler, acts for it.
  auto onCurrentPlayer = [weakSelf](auto action) {
    // Wraps an action as a command handler. The locked `player` and `owner` are held in locals, so
    // both stay alive until the action returns. `owner` is null when no handler was registered or
    // it has since been released.
    return [weakSelf, action](const MPRemoteCommandEvent& event) {
      auto self = weakSelf.lock();
      auto player = self ? self->currentPlayer_.lock() : nullptr;
      if (!player) return MPRemoteCommandHandlerStatusCommandFailed;
      const Registration* registration = self->registrationOf(player.get());
      auto owner = registration ? registration->handler.lock() : nullptr;
      return action(*player, owner.get(), event);
    };
  };
  // `seconds` as the command gave it, for the owner; `time` for the player.
  auto seek = [](AVPlayer& player, NowPlayingCommandHandler* owner, CMTime time, double seconds) {
    if (owner) {
      owner->handleRemoteSeek(seconds);
    } else {
      player.seekToTime(time);
    }
  };
  const CMTime skip = CMTimeMakeWithSeconds(SEEK_INTERVAL_SECONDS, kPreciseTimescale);

  playTarget_ = remoteCommandCenter_.playCommand().addTargetWithHandler(onCurrentPlayer(
      [](AVPlayer& player, NowPlayingCommandHandler* owner, const MPRemoteCommandEvent&) {
        // A player that already runs, at 1.5 for instance, is left at its rate and the command
        // still succeeds.
        if (player.rate.get() == 0.0F) owner ? owner->handleRemotePaused(false) : player.play();
        return MPRemoteCommandHandlerStatusSuccess;
      }));
  pauseTarget_ = remoteCommandCenter_.pauseCommand().addTargetWithHandler(onCurrentPlayer(
      [](AVPlayer& player, NowPlayingCommandHandler* owner, const MPRemoteCommandEvent&) {
        if (player.rate.get() != 0.0F) owner ? owner->handleRemotePaused(true) : player.pause();
        return MPRemoteCommandHandlerStatusSuccess;
      }));
  skipBackwardTarget_ = remoteCommandCenter_.skipBackwardCommand().addTargetWithHandler(
      onCurrentPlayer([skip, seek](AVPlayer& player, NowPlayingCommandHandler* owner,
                                   const MPRemoteCommandEvent&) {
        // The same target is worked out twice, as a CMTime for the player and as seconds for the
        // owner. At 25 s both give 15 s.
        const CMTime time = CMTimeSubtract(player.currentTime(), skip);
        seek(player, owner, time, CMTimeGetSeconds(player.currentTime()) - SEEK_INTERVAL_SECONDS);
        return MPRemoteCommandHandlerStatusSuccess;
      }));
  skipForwardTarget_ = remoteCommandCenter_.skipForwardCommand().addTargetWithHandler(
      onCurrentPlayer([skip, seek](AVPlayer& player, NowPlayingCommandHandler* owner,
                                   const MPRemoteCommandEvent&) {
        const CMTime time = CMTimeAdd(player.currentTime(), skip);
        seek(player, owner, time, CMTimeGetSeconds(player.currentTime()) + SEEK_INTERVAL_SECONDS);
        return MPRemoteCommandHandlerStatusSuccess;
      }));
  playbackPositionTarget_ =
      remoteCommandCenter_.changePlaybackPositionCommand().addTargetWithHandler(onCurrentPlayer(
          [seek](AVPlayer& player, NowPlayingCommandHandler* owner,
                 const MPRemoteCommandEvent& event) {
            auto* change = dynamic_cast<const MPChangePlaybackPositionCommandEvent*>(&event);
            // An event of another type carries no position, so the command fails without seeking.
            if (change == nullptr) return MPRemoteCommandHandlerStatusCommandFailed;
            seek(player, owner, CMTimeMakeWithSeconds(change->positionTime(), kPreciseTimescale),
                 change->positionTime());
            return MPRemoteCommandHandlerStatusSuccess;
          }));
  // The desktop's volume (a linear gain) is the owner's volume, or the player's.
  playbackVolumeTarget_ = remoteCommandCenter_.changePlaybackVolumeCommand().addTargetWithHandler(
      onCurrentPlayer([](AVPlayer& player, NowPlayingCommandHandler* owner,
                         const MPRemoteCommandEvent& event) {
        auto* change = dynamic_cast<const MPChangePlaybackVolumeCommandEvent*>(&event);
        // NaN would pass through `std::clamp` unchanged, so values that are not finite are refused
        // before it. A finite 1.4 is accepted and becomes 1.0.
        if (change == nullptr || !std::isfinite(change->volume())) {
          return MPRemoteCommandHandlerStatusCommandFailed;
        }
        const float volume = std::clamp(change->volume(), 0.0F, 1.0F);
        owner ? owner->handleRemoteVolume(volume) : player.setVolume(volume);
        return MPRemoteCommandHandlerStatusSuccess;
      }));
}

void NowPlayingInfoCenterManager::invalidateCommandTargets() {
  remoteCommandCenter_.playCommand().removeTarget(playTarget_);
  remoteCommandCenter_.pauseCommand().removeTarget(pauseTarget_);
  remoteCommandCenter_.skipForwardCommand().removeTarget(skipForwardTarget_);
  remoteCommandCenter_.skipBackwardCommand().removeTarget(skipBackwardTarget_);
  remoteCommandCenter_.changePlaybackPositionCommand().removeTarget(playbackPositionTarget_);
  remoteCommandCenter_.changePlaybackVolumeCommand().removeTarget(playbackVolumeTarget_);
}

// Makes the first registered player with a nonzero rate current. If none is playing, the current
// player is left as it is, so a paused player stays published.
void NowPlayingInfoCenterManager::findNewCurrentPlayer() {
  pruneReleasedPlayers();
  for (const auto& registration : players_) {
    auto player = registration.player.lock();
    if (player && player->rate.get() != 0.0F) {
      setCurrentPlayer(player);
      return;
    }
  }
}

// Watches one player's rate for as long as its registration keeps the handle. The player is
// captured weakly because a strong reference in its own observation would keep it alive and defeat
// the weak registration.
ObservationHandle NowPlayingInfoCenterManager::observePlayers(
    const std::shared_ptr<AVPlayer>& player) {
  std::weak_ptr<NowPlayingInfoCenterManager> weakSelf = weak_from_this();
  std::weak_ptr<AVPlayer> weakPlayer = player;
  return player->rate.observe(
      ObservingOptions::New, [weakSelf, weakPlayer](const ObservedChange<float>& change) {
        auto self = weakSelf.lock();
        auto player = weakPlayer.lock();
        if (!self || !player || !change.newValue) return;
        const bool isCurrent = self->currentPlayer_.lock() == player;
        // With A current, B going from 0 to 1 makes B current, and `setCurrentPlayer` has then
        // already published it.
        if (*change.newValue != 0.0F && !isCurrent) {
          self->setCurrentPlayer(player);  // publishes the new current player
          return;
        }
        // If A pauses while B plays, B takes over here and the check below fails for A, so nothing
        // is published twice. If nothing else plays, A stays current and is published with rate 0.
        if (*change.newValue == 0.0F && isCurrent) self->findNewCurrentPlayer();
        // The refresh runs only during playback; a rate change of the player that stays
        // current is published at once, so a paused player is never shown as playing.
        if (self->currentPlayer_.lock() == player) self->updateNowPlayingInfo();
      });
}

void NowPlayingInfoCenterManager::resetForTesting() {
  auto& manager = *shared();
  manager.cleanup();
  // `cleanup()` leaves the current player set. Without this reset, a player still alive from one
  // test would keep the next test's first player from becoming current.
  manager.currentPlayer_.reset();
  manager.playTarget_.reset();
  manager.pauseTarget_.reset();
  manager.skipForwardTarget_.reset();
  manager.skipBackwardTarget_.reset();
  manager.playbackPositionTarget_.reset();
  manager.playbackVolumeTarget_.reset();
}
