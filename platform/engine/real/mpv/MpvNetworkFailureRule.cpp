#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"

#include <utility>

MpvNetworkFailureRule::Action MpvNetworkFailureRule::failed(NSErrorPtr error, bool loaded,
                                                            bool ofSource) {
  Action action;
  if ((!loaded && ofSource) || begun_) {
    action.fail = std::move(error);
    return action;
  }
  // The first failure is the one reported.
  if (!held_) held_ = std::move(error);
  if (loaded) action.watch = beginWatching();
  return action;
}

MpvNetworkFailureRule::Action MpvNetworkFailureRule::ready() {
  Action action;
  if (held_) action.watch = beginWatching();
  return action;
}

MpvNetworkFailureRule::Moved MpvNetworkFailureRule::positionChanged(double position, bool loaded,
                                                                    bool playing) {
  Moved moved;
  if (begun_ || position <= 0 || !loaded || !playing) return moved;
  begun_ = true;
  moved.begun = true;
  moved.fail = std::exchange(held_, nullptr);
  return moved;
}

NSErrorPtr MpvNetworkFailureRule::takeHeld() {
  return std::exchange(held_, nullptr);
}

bool MpvNetworkFailureRule::beginWatching() {
  if (watching_) return false;
  watching_ = true;
  return true;
}
