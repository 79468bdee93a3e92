#pragma once

#include "platform/MediaPlayer/MPRemoteCommand.h"

// The desktop's media controls setting the player's volume (the television's volume is the
// set's own and never reaches the application; a desktop's panel sets each player's).
// Events are MPChangePlaybackVolumeCommandEvent.
class MPChangePlaybackVolumeCommand : public MPRemoteCommand {
 public:
  // A new volume, a linear gain from 0 (silent) to 1 (as recorded).
  std::vector<MPRemoteCommandHandlerStatus> sendVolume(float volume);
};
