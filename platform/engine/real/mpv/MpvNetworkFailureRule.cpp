#include "platform/engine/real/mpv/MpvNetworkFailureRule.h"

#include <utility>

NSErrorPtr MpvNetworkFailureRule::failed(NSErrorPtr error, bool loaded, bool ofSource,
                                         bool nothingReceived) {
  // Nothing of the source could be had: the load fails.
  if (!loaded && ofSource && nothingReceived) return error;
  if (!held_) held_ = std::move(error);
  return nullptr;
}

NSErrorPtr MpvNetworkFailureRule::takeHeld() {
  return std::exchange(held_, nullptr);
}
