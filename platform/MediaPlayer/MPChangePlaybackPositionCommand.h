#pragma once

#include "platform/MediaPlayer/MPRemoteCommand.h"

// The user scrubbing the progress bar; events are MPChangePlaybackPositionCommandEvent.
class MPChangePlaybackPositionCommand : public MPRemoteCommand {
 public:
  // A scrub to `positionTime` seconds, as the system sends it.
  std::vector<MPRemoteCommandHandlerStatus> sendPosition(double positionTime);
};
