#pragma once

class MPRemoteCommand;

// One press of a remote command, handed to each of the command's handlers. Handlers tell
// the kinds apart with dynamic_cast (MPSkipIntervalCommandEvent,
// MPChangePlaybackPositionCommandEvent).
class MPRemoteCommandEvent {
 public:
  explicit MPRemoteCommandEvent(MPRemoteCommand* command, double timestamp = 0)
      : command_(command), timestamp_(timestamp) {}
  virtual ~MPRemoteCommandEvent() = default;

  // The command the event is for; not owned.
  MPRemoteCommand* command() const { return command_; }
  // Seconds since system start when the event was sent.
  double timestamp() const { return timestamp_; }

 private:
  MPRemoteCommand* command_;
  double timestamp_;
};
