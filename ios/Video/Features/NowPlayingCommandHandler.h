#pragma once

// The owner of a player published to the now-playing information, as the remote commands
// reach it: a play or pause from the desktop or the remote is the owner's own paused state,
// a seek is the owner's own seek and a volume the owner's own volume, so that what the
// person chose survives the owner's next re-application of its settings and is reported as
// any other change. Main queue.
class NowPlayingCommandHandler {
 public:
  virtual ~NowPlayingCommandHandler() = default;
  // Play (false) or pause (true).
  virtual void handleRemotePaused(bool paused) = 0;
  // Seek to `seconds` on the player's timeline.
  virtual void handleRemoteSeek(double seconds) = 0;
  // The linear gain `volume`, within 0 and 1.
  virtual void handleRemoteVolume(float volume) = 0;
};
