#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ios/Video/Features/NowPlayingCommandHandler.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/MediaPlayer/MPMediaItemArtwork.h"
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"
#include "platform/core/ObservationHandle.h"

// Publishes one of the application's players to the system's now-playing information and
// answers the remote commands (play, pause, skip, scrubbing) on it.
//
// Views register their players while notification controls are on. At most one registered
// player is current: the first one registered while there is none, then whichever starts
// playing; when the current one pauses, the first registered player that is playing takes
// over (if none plays, the current one stays). Removing the current player leaves none
// until another registers or starts playing.
//
//   no player --register--> current(A) --B plays--> current(B) --B pauses, A plays--> current(A)
//        ^                      |
//        +--remove last player--+   (cleanup: empty information, handlers removed, remote
//                                    control reception ended)
//
// Players are held weakly; a released player drops out by itself. Everything here, the
// quarter-second refresh included, runs on the main queue; every callback it installs
// holds the manager weakly.
class NowPlayingInfoCenterManager
    : public std::enable_shared_from_this<NowPlayingInfoCenterManager> {
 public:
  // The distance of the skip commands.
  static constexpr double SEEK_INTERVAL_SECONDS = 10.0;

  // The one manager of the process, made on first use and never destroyed.
  static const std::shared_ptr<NowPlayingInfoCenterManager>& shared();

  ~NowPlayingInfoCenterManager();
  NowPlayingInfoCenterManager(const NowPlayingInfoCenterManager&) = delete;
  NowPlayingInfoCenterManager& operator=(const NowPlayingInfoCenterManager&) = delete;

  // Adds `player`; registering one twice only replaces its handler. The remote commands on
  // the player go to `handler` while it lives, to the player itself otherwise. Main queue.
  void registerPlayer(const std::shared_ptr<AVPlayer>& player,
                      std::weak_ptr<NowPlayingCommandHandler> handler = {});
  // Removes `player`; one not registered is ignored. The last removal runs cleanup().
  void removePlayer(const std::shared_ptr<AVPlayer>& player);
  // Republishes the current player's item, merged into what is published already; without
  // a current player or item, removes the command handlers and publishes empty information.
  void updateNowPlayingInfo();
  // Forgets every player, removes the time observer and the handlers, publishes empty
  // information and ends remote-control reception.
  void cleanup();

  // What tests read.
  std::shared_ptr<AVPlayer> currentPlayer() const { return currentPlayer_.lock(); }
  // Registered players still alive.
  std::size_t playerCount() const;
  bool isReceivingRemoteControlEvents() const { return receivingRemoveControlEvents_; }

  // Back to the idle state of launch, current player included. Tests call it between cases.
  static void resetForTesting();

 private:
  struct Registration {
    std::weak_ptr<AVPlayer> player;
    // The observation of the player's rate that moves the current player.
    ObservationHandle rateObservation;
    std::weak_ptr<NowPlayingCommandHandler> handler;
  };

  NowPlayingInfoCenterManager() = default;

  // Every assignment begins or ends remote-control reception (the first also readies the
  // audio session for playback).
  void setReceivingRemoveControlEvents(bool receiving);
  void setCurrentPlayer(const std::shared_ptr<AVPlayer>& player);
  void registerCommandTargets();
  void invalidateCommandTargets();
  void findNewCurrentPlayer();
  ObservationHandle observePlayers(const std::shared_ptr<AVPlayer>& player);
  void removePlaybackObserver();
  // Registrations of released players are dropped.
  void pruneReleasedPlayers();
  Registration* registrationOf(const AVPlayer* player);
  // The artwork of `item` (null: none), decoded once and reused while the item stays.
  std::shared_ptr<MPMediaItemArtwork> artworkFor(const std::shared_ptr<AVMetadataItem>& item);

  std::weak_ptr<AVPlayer> currentPlayer_;
  std::vector<Registration> players_;
  // The quarter-second observer and the player it is installed on: always removed from
  // that player, whichever player is current by then.
  AVPlayerTimeObserverToken playbackObserver_;
  std::weak_ptr<AVPlayer> playbackObserverPlayer_;
  MPRemoteCommandTarget playTarget_;
  MPRemoteCommandTarget pauseTarget_;
  MPRemoteCommandTarget skipForwardTarget_;
  MPRemoteCommandTarget skipBackwardTarget_;
  MPRemoteCommandTarget playbackPositionTarget_;
  MPRemoteCommandTarget playbackVolumeTarget_;
  MPRemoteCommandCenter& remoteCommandCenter_ = MPRemoteCommandCenter::sharedCommandCenter();
  bool receivingRemoveControlEvents_ = false;
  std::shared_ptr<AVMetadataItem> artworkItem_;
  std::shared_ptr<MPMediaItemArtwork> artwork_;
};
