#pragma once

#include "platform/core/NotificationCenter.h"

// What the player observer forwards of the item notifications it registers for. Each
// method receives the posted notification (never null when the observer delivers it).
// Calls arrive on the main queue, where the platform posts these notifications.
class RCTPlayerObserverNotificationHandler {
 public:
  virtual ~RCTPlayerObserverNotificationHandler() = default;

  // AVPlayerItemFailedToPlayToEndTimeNotification of the observed player's current item.
  virtual void handleDidFailToFinishPlaying(const Notification* notification) = 0;
  // AVPlayerItemPlaybackStalledNotification of the observed player's current item.
  virtual void handlePlaybackStalled(const Notification* notification) = 0;
  // AVPlayerItemDidPlayToEndTimeNotification of the observed player's current item.
  virtual void handlePlayerItemDidReachEnd(const Notification* notification) = 0;
  // AVPlayerItemNewAccessLogEntry of the observed player's current item.
  virtual void handleAVPlayerAccess(const Notification* notification) = 0;
};
