#pragma once

#include <memory>

#include "platform/AVFoundation/AVLayerVideoGravity.h"
#include "platform/AVFoundation/AVPlayerDisplayReadiness.h"
#include "platform/UIKit/CALayer.h"
#include "platform/core/Observable.h"

class AVPlayer;

// A layer that shows the video of a player. It holds the player strongly. Main queue only.
class AVPlayerLayer : public CALayer {
 public:
  static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(std::shared_ptr<AVPlayer> player);

  AVPlayerLayer() = default;

  const std::shared_ptr<AVPlayer>& player() const { return player_; }
  // Null detaches the picture; readyForDisplay then becomes false.
  void setPlayer(std::shared_ptr<AVPlayer> player);

  const AVLayerVideoGravity& videoGravity() const { return videoGravity_; }
  // A string that names no gravity is ignored (the gravity stays as it was).
  void setVideoGravity(const AVLayerVideoGravity& gravity);

  // The share of the layer's height, from the bottom, that something drawn over the picture
  // covers (a player view controller's transport bar): the subtitles the engine draws go
  // above it. 0 (the default) leaves them where the engine puts them; clamped to 0..0.9.
  double subtitleInset() const { return subtitleInset_; }
  void setSubtitleInset(double share);

  // Draws the current picture of the player's current item, fitted by the gravity; nothing
  // while the player has no item or the item no picture.
  void drawInContext(const CGBitmapContext& context, const CGRect& rect) const override;
  // While it shows a picture.
  bool isOpaque() const override { return drewPicture_; }
  // The player's pictures change by themselves: drawn again at a rendering when the item's
  // playback has a new picture (MediaPlayback::hasNewPicture), or when the picture went.
  bool hasLiveContent() const override;

  // Whether the layer shows a frame of its player's current item (see
  // AVPlayerDisplayReadiness). Observe it; it is assigned only when it changes.
  Observable<bool> readyForDisplay{false};
  bool isReadyForDisplay() const { return readyForDisplay.get(); }

 private:
  std::shared_ptr<AVPlayer> player_;
  AVLayerVideoGravity videoGravity_ = AVLayerVideoGravityResizeAspect;
  double subtitleInset_ = 0;
  // Whether the last rendering had a picture to show.
  mutable bool drewPicture_ = false;
  // The last rendering lost the picture it had claimed: the next one draws the place again.
  mutable bool drawAgain_ = false;
  AVPlayerDisplayReadiness readiness_{readyForDisplay};
};
