#include "platform/AVFoundation/AVPlayerLayer.h"

#include <utility>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/core/RunLoop.h"

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(
    std::shared_ptr<AVPlayer> player) {
  auto layer = std::make_shared<AVPlayerLayer>();
  layer->setPlayer(std::move(player));
  return layer;
}

void AVPlayerLayer::setPlayer(std::shared_ptr<AVPlayer> player) {
  assertMainQueue();
  player_ = std::move(player);
  readiness_.setPlayer(player_);
}

void AVPlayerLayer::setVideoGravity(const AVLayerVideoGravity& gravity) {
  assertMainQueue();
  if (AVLayerVideoGravityIsKnown(gravity)) videoGravity_ = gravity;
}
