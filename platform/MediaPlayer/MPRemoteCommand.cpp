#include "platform/MediaPlayer/MPRemoteCommand.h"

#include <algorithm>

#include "platform/core/RunLoop.h"

MPRemoteCommandTarget MPRemoteCommand::addTargetWithHandler(Handler handler) {
  assertMainQueue();
  if (!handler) return nullptr;
  const std::uint64_t id = nextId_++;
  targets_.push_back(Target{id, std::make_shared<Handler>(std::move(handler))});
  // The token names this command too, so a token of another command never matches.
  return MPRemoteCommandTarget(new MPRemoteCommandTargetToken(this, id));
}

void MPRemoteCommand::removeTarget(const MPRemoteCommandTarget& target) {
  assertMainQueue();
  if (!target || target->command_ != this) return;
  std::erase_if(targets_, [&](const Target& entry) { return entry.id == target->id_; });
}

std::vector<MPRemoteCommandHandlerStatus> MPRemoteCommand::sendEvent(
    const MPRemoteCommandEvent& event) {
  assertMainQueue();
  std::vector<MPRemoteCommandHandlerStatus> statuses;
  if (!enabled_) return statuses;
  // A handler may add or remove handlers; work from a snapshot and skip the removed ones.
  const std::vector<Target> snapshot = targets_;
  for (const auto& target : snapshot) {
    const bool stillAdded = std::any_of(targets_.begin(), targets_.end(),
                                        [&](const Target& entry) { return entry.id == target.id; });
    if (!stillAdded) continue;
    statuses.push_back((*target.handler)(event));
  }
  return statuses;
}

void MPRemoteCommand::reset() {
  targets_.clear();
  enabled_ = true;
}
