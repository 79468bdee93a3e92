/*
 * Keeps the published map in one process-wide centre and calls the single listener synchronously
 * on each write.
 */
#include "platform/MediaPlayer/MPNowPlayingInfoCenter.h"

#include "platform/core/RunLoop.h"

MPNowPlayingInfoCenter& MPNowPlayingInfoCenter::defaultCenter() {
  // Never destroyed: the system's centre outlives every object of the process.
  static auto* center = new MPNowPlayingInfoCenter();
  return *center;
}

void MPNowPlayingInfoCenter::setNowPlayingInfo(std::optional<MPNowPlayingInfo> info) {
  assertMainQueue();
  info_ = std::move(info);
  ++publishCount_;
  // Comes last, so a listener reading the centre finds the new map and count.
  if (listener_) listener_();
}

void MPNowPlayingInfoCenter::resetForTesting() {
  auto& center = defaultCenter();
  // The listener stays installed and is not told.
  center.info_.reset();
  center.publishCount_ = 0;
}
