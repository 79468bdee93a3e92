#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/MediaPlayer/MPRemoteCommandEvent.h"
#include "platform/MediaPlayer/MPRemoteCommandHandlerStatus.h"

class MPRemoteCommand;

// The token addTargetWithHandler answers; removeTarget takes it back. Opaque to callers.
class MPRemoteCommandTargetToken {
 private:
  friend class MPRemoteCommand;
  MPRemoteCommandTargetToken(const MPRemoteCommand* command, std::uint64_t id)
      : command_(command), id_(id) {}
  const MPRemoteCommand* command_;
  std::uint64_t id_;
};
using MPRemoteCommandTarget = std::shared_ptr<const MPRemoteCommandTargetToken>;

// One command the system can send (play, pause, skip...). The application adds handlers;
// the system calls each of them, in the order added, when the user presses the command.
// Main queue only: the system delivers remote commands on the main queue.
class MPRemoteCommand {
 public:
  using Handler = std::function<MPRemoteCommandHandlerStatus(const MPRemoteCommandEvent&)>;

  MPRemoteCommand() = default;
  virtual ~MPRemoteCommand() = default;
  MPRemoteCommand(const MPRemoteCommand&) = delete;
  MPRemoteCommand& operator=(const MPRemoteCommand&) = delete;

  // Adds `handler` and answers the token that removes it. A null handler adds nothing and
  // answers null.
  MPRemoteCommandTarget addTargetWithHandler(Handler handler);
  // Removes the handler of `target`; a null token, a token of another command or one
  // already removed changes nothing. A handler removed while an event is being delivered
  // is not called for that event (unless it already ran).
  void removeTarget(const MPRemoteCommandTarget& target);

  // A disabled command is greyed out by the system and never delivered.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  std::size_t targetCount() const { return targets_.size(); }

  // The system's side: delivers `event` to every handler and answers their statuses, in
  // the order the handlers were added. Nothing is delivered (and the answer is empty)
  // while the command is disabled or has no handler.
  std::vector<MPRemoteCommandHandlerStatus> sendEvent(const MPRemoteCommandEvent& event);
  // A plain event for this command.
  std::vector<MPRemoteCommandHandlerStatus> send() { return sendEvent(MPRemoteCommandEvent(this)); }

  // Back to launch: no handlers, enabled, and the subclass's defaults.
  virtual void reset();

 private:
  struct Target {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Target> targets_;
  std::uint64_t nextId_ = 1;
  bool enabled_ = true;
};
