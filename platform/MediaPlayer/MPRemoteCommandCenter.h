#pragma once

#include "platform/MediaPlayer/MPChangePlaybackPositionCommand.h"
#include "platform/MediaPlayer/MPChangePlaybackVolumeCommand.h"
#include "platform/MediaPlayer/MPRemoteCommand.h"
#include "platform/MediaPlayer/MPSkipIntervalCommand.h"

// The commands the system's remote and media controls send to the application. One per
// process; its commands live as long as the process. Main queue only.
class MPRemoteCommandCenter {
 public:
  static MPRemoteCommandCenter& sharedCommandCenter();

  MPRemoteCommandCenter(const MPRemoteCommandCenter&) = delete;
  MPRemoteCommandCenter& operator=(const MPRemoteCommandCenter&) = delete;

  MPRemoteCommand& playCommand() { return play_; }
  MPRemoteCommand& pauseCommand() { return pause_; }
  MPRemoteCommand& togglePlayPauseCommand() { return togglePlayPause_; }
  MPSkipIntervalCommand& skipForwardCommand() { return skipForward_; }
  MPSkipIntervalCommand& skipBackwardCommand() { return skipBackward_; }
  MPChangePlaybackPositionCommand& changePlaybackPositionCommand() { return changePosition_; }
  MPChangePlaybackVolumeCommand& changePlaybackVolumeCommand() { return changeVolume_; }

  // Handlers on every command together; lets tests prove that nothing is left installed.
  std::size_t totalTargetCount() const;
  // Every command back to launch: no handlers, enabled, default intervals.
  static void resetForTesting();

 private:
  MPRemoteCommandCenter() = default;
  MPRemoteCommand play_;
  MPRemoteCommand pause_;
  MPRemoteCommand togglePlayPause_;
  MPSkipIntervalCommand skipForward_;
  MPSkipIntervalCommand skipBackward_;
  MPChangePlaybackPositionCommand changePosition_;
  MPChangePlaybackVolumeCommand changeVolume_;
};
