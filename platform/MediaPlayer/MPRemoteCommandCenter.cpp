/*
 * Creates the process's one command center on first use, and goes through its commands to add up
 * their handlers or put them back to launch.
 */
#include "platform/MediaPlayer/MPRemoteCommandCenter.h"

MPRemoteCommandCenter& MPRemoteCommandCenter::sharedCommandCenter() {
  // Never destroyed: handlers of process-wide objects may be removed during exit.
  static auto* center = new MPRemoteCommandCenter();
  return *center;
}

std::size_t MPRemoteCommandCenter::totalTargetCount() const {
  return play_.targetCount() + pause_.targetCount() + togglePlayPause_.targetCount() +
         skipForward_.targetCount() + skipBackward_.targetCount() + changePosition_.targetCount() +
         changeVolume_.targetCount();
}

void MPRemoteCommandCenter::resetForTesting() {
  auto& center = sharedCommandCenter();
  // The braced list needs one element type, so pointers to the subclasses are cast to the base;
  // reset is virtual, so each subclass still restores its own defaults. A new command must join
  // this list and the sum above.
  for (MPRemoteCommand* command : {&center.play_, &center.pause_, &center.togglePlayPause_,
                                   static_cast<MPRemoteCommand*>(&center.skipForward_),
                                   static_cast<MPRemoteCommand*>(&center.skipBackward_),
                                   static_cast<MPRemoteCommand*>(&center.changePosition_),
                                   static_cast<MPRemoteCommand*>(&center.changeVolume_)}) {
    command->reset();
  }
}
