/*
 * Shows the picture of a player's current item as layer contents. The setters store what shapes
 * the picture and ask for a redraw through contentsChanged(). drawInContext() hands the work to
 * the item's playback and keeps the answer in drewPicture_, which isOpaque() and hasLiveContent()
 * read afterwards, so one rendering decides how the layer is treated until the next.
 */
#include "platform/AVFoundation/AVPlayerLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/MediaEngine.h"
#include "platform/UIKit/CARenderServer.h"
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
  contentsChanged();
}

void AVPlayerLayer::setVideoGravity(const AVLayerVideoGravity& gravity) {
  assertMainQueue();
  if (AVLayerVideoGravityIsKnown(gravity)) videoGravity_ = gravity;
  contentsChanged();
}

void AVPlayerLayer::setSubtitleInset(double share) {
  // Clamped before the comparison, so repeated out-of-range values cause no redraw: 1.5 becomes
  // 0.9, and a second 1.5 returns early.
  const double inset = std::isfinite(share) ? std::clamp(share, 0.0, 0.9) : 0.0;
  if (inset == subtitleInset_) return;
  subtitleInset_ = inset;
  contentsChanged();
}

bool AVPlayerLayer::hasLiveContent() const {
  const auto item = player_ ? player_->currentItem.get() : nullptr;
  MediaPlayback* playback = item ? item->playback() : nullptr;
  // A picture that went needs its place drawn again too.
  return drawAgain_ || (playback ? playback->hasNewPicture() : drewPicture_);
}

void AVPlayerLayer::drawInContext(const CGBitmapContext& context, const CGRect& rect) const {
  CALayer::drawInContext(context, rect);
  // Read before the drawing below overwrites it: this is what isOpaque() has answered since the
  // last rendering.
  const bool claimedOpaque = drewPicture_;
  const auto item = player_ ? player_->currentItem.get() : nullptr;
  MediaPlayback* playback = item ? item->playback() : nullptr;
  drewPicture_ =
      playback && playback->drawPicture(context, rect,
                                        MediaPlayback::PictureOptions{
                                            .gravity = videoGravity_,
                                            .subtitleInset = subtitleInset_});
  // Set only on the step from picture to no picture. The next drawing without one finds
  // drewPicture_ already false and clears it, so a lost picture costs one extra rendering.
  drawAgain_ = !drewPicture_ && claimedOpaque;
  if (drawAgain_) {
    // The renderer skipped what lies below this layer: draw it once more without it.
    context.fill(rect, 0);
    CARenderServer::setNeedsRender();
  }
}
