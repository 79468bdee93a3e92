/*
 * Wraps a scrub position in an event naming this command and delivers it through the inherited
 * sendEvent.
 */
#include "platform/MediaPlayer/MPChangePlaybackPositionCommand.h"

#include "platform/MediaPlayer/MPChangePlaybackPositionCommandEvent.h"

std::vector<MPRemoteCommandHandlerStatus> MPChangePlaybackPositionCommand::sendPosition(
    double positionTime) {
  return sendEvent(MPChangePlaybackPositionCommandEvent(this, positionTime));
}
