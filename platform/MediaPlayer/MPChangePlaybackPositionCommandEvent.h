#pragma once

#include "platform/MediaPlayer/MPRemoteCommandEvent.h"

// The user scrubbed to a position: positionTime is in seconds from the item's start.
class MPChangePlaybackPositionCommandEvent : public MPRemoteCommandEvent {
 public:
  MPChangePlaybackPositionCommandEvent(MPRemoteCommand* command, double positionTime,
                                       double timestamp = 0)
      : MPRemoteCommandEvent(command, timestamp), positionTime_(positionTime) {}

  double positionTime() const { return positionTime_; }

 private:
  double positionTime_;
};
