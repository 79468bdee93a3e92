/*
 * Sends the first preferred interval as the skip, so the order of the list matters: {30, 10} skips
 * by 30.
 */
#include "platform/MediaPlayer/MPSkipIntervalCommand.h"

#include "platform/MediaPlayer/MPSkipIntervalCommandEvent.h"

std::vector<MPRemoteCommandHandlerStatus> MPSkipIntervalCommand::sendSkip() {
  const double interval = preferredIntervals_.empty() ? 0.0 : preferredIntervals_.front();
  return sendEvent(MPSkipIntervalCommandEvent(this, interval));
}

void MPSkipIntervalCommand::reset() {
  MPRemoteCommand::reset();
  preferredIntervals_ = defaultPreferredIntervals();
}
