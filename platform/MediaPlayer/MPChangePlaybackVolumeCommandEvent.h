#pragma once

#include "platform/MediaPlayer/MPRemoteCommandEvent.h"

// The desktop asked for a new volume: a linear gain from 0 to 1.
class MPChangePlaybackVolumeCommandEvent : public MPRemoteCommandEvent {
 public:
  MPChangePlaybackVolumeCommandEvent(MPRemoteCommand* command, float volume, double timestamp = 0)
      : MPRemoteCommandEvent(command, timestamp), volume_(volume) {}

  float volume() const { return volume_; }

 private:
  float volume_;
};
