/*
 * Wraps a requested volume in an event for the command's handlers.
 */
#include "platform/MediaPlayer/MPChangePlaybackVolumeCommand.h"

#include "platform/MediaPlayer/MPChangePlaybackVolumeCommandEvent.h"

std::vector<MPRemoteCommandHandlerStatus> MPChangePlaybackVolumeCommand::sendVolume(float volume) {
  // The gain is not clamped here; the timestamp defaults to 0.
  return sendEvent(MPChangePlaybackVolumeCommandEvent(this, volume));
}
