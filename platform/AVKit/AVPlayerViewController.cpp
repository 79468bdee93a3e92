/*
 * Connects a player to a layer that draws its video, and turns remote presses into play, pause,
 * seek and dismissal. Player, gravity and controls settings are kept in fields and forwarded to
 * the layer once it exists; loadView gives the new layer the kept values, so the setters work
 * before and after loading. A frame observer then keeps the layer and the overlay at the view's
 * bounds.
 */
#include "platform/AVKit/AVPlayerViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/core/RunLoop.h"

namespace {
// The controller's view: it takes the remote's presses first while the controls are shown.
class AVPlayerControllerView : public UIView {
 public:
  AVPlayerControllerView(const CGRect& frame, std::weak_ptr<AVPlayerViewController> controller)
      : UIView(frame), controller_(std::move(controller)) {}
  bool canBecomeFocused() const override {
    auto controller = controller_.lock();
    return controller && controller->showsPlaybackControls();
  }

 private:
  // Weak because the controller holds this view; a strong pointer back would keep both alive.
  std::weak_ptr<AVPlayerViewController> controller_;
};
}  // namespace

void AVPlayerViewController::setPlayer(std::shared_ptr<AVPlayer> player) {
  assertMainQueue();
  player_ = std::move(player);
  // Done with or without a layer, so readiness follows the player even before the view is loaded.
  readiness_.setPlayer(player_);
  if (playerLayer_) playerLayer_->setPlayer(player_);
}

void AVPlayerViewController::setShowsPlaybackControls(bool shows) {
  showsPlaybackControls_ = shows;
  if (playerLayer_) playerLayer_->setShowsPlaybackControls(shows);
}

void AVPlayerViewController::setVideoGravity(const AVLayerVideoGravity& gravity) {
  assertMainQueue();
  if (AVLayerVideoGravityIsKnown(gravity)) videoGravity_ = gravity;
  if (playerLayer_) playerLayer_->setVideoGravity(videoGravity_);
}

void AVPlayerViewController::loadView() {
  setView(std::make_shared<AVPlayerControllerView>(UIScreen::mainScreen().bounds(), self()));
  auto root = viewIfLoaded();
  if (!root) return;
  playerLayer_ = std::make_shared<AVPlayerLayer>();
  playerLayer_->setFrame(root->bounds());
  playerLayer_->setVideoGravity(videoGravity_);
  playerLayer_->setShowsPlaybackControls(showsPlaybackControls_);
  playerLayer_->setPlayer(player_);
  root->layer()->addSublayer(playerLayer_);
  contentOverlayView_ = std::make_shared<UIView>(root->bounds());
  root->addSubview(contentOverlayView_);
  // The overlay is resized with its superview, as a flexible-size autoresizing view is.
  std::weak_ptr<UIView> weakRoot = root;
  std::weak_ptr<UIView> weakOverlay = contentOverlayView_;
  std::weak_ptr<AVPlayerLayer> weakLayer = playerLayer_;
  // The callback captures weak pointers, so observing the frame keeps none of the three objects
  // alive.
  viewFrameObservation_ =
      root->observeFrame(ObservingOptions::New, [weakRoot, weakOverlay, weakLayer](const auto&) {
        auto root = weakRoot.lock();
        if (auto layer = weakLayer.lock(); root && layer) layer->setFrame(root->bounds());
        auto overlay = weakOverlay.lock();
        // An overlay that was moved under another view no longer follows this one's bounds.
        if (!root || !overlay || overlay->superview() != root) return;
        if (overlay->frame() != root->bounds()) overlay->setFrame(root->bounds());
      });
}

void AVPlayerViewController::pressesBegan(UIPressType type) {
  assertMainQueue();
  // Without a player even Menu leaves here, so a presented controller is not dismissed by this
  // method.
  if (!showsPlaybackControls_ || !player_) return UIViewController::pressesBegan(type);
  switch (type) {
    case UIPressType::PlayPause:
    case UIPressType::Select:
      if (player_->rate.get() != 0) {
        player_->pause();
      } else {
        player_->play();
      }
      return;
    case UIPressType::LeftArrow:
    case UIPressType::RightArrow: {
      const double now = CMTimeGetSeconds(player_->currentTime());
      const double step = type == UIPressType::LeftArrow ? -kSkipInterval : kSkipInterval;
      // At 4 s a left press gives 4 - 10 = -6, raised to 0; at 25 s a right press gives 35. A time
      // that is not finite, as an invalid CMTime yields, counts as 0, so right then seeks to 10.
      // No upper limit is applied here.
      const double target = std::max(0.0, (std::isfinite(now) ? now : 0.0) + step);
      player_->seekToTime(CMTimeMakeWithSeconds(target, 1000));
      return;
    }
    case UIPressType::Menu:
      if (presentingViewController()) {
        dismissViewControllerAnimated(true, {});
        return;
      }
      break;
    default:
      break;
  }
  UIViewController::pressesBegan(type);
}

void AVPlayerViewController::firePictureInPictureDidStart() {
  assertMainQueue();
  if (auto delegate = delegate_.lock())
    delegate->playerViewControllerDidStartPictureInPicture(self());
}

void AVPlayerViewController::firePictureInPictureDidStop() {
  assertMainQueue();
  if (auto delegate = delegate_.lock())
    delegate->playerViewControllerDidStopPictureInPicture(self());
}

void AVPlayerViewController::fireRestoreUserInterfaceForPictureInPictureStop() {
  assertMainQueue();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // Weak, so a delegate may keep the completion and call it after the controller is gone: the
  // answer is then dropped.
  std::weak_ptr<std::vector<bool>> record = restoreCompletions_;
  delegate->playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      self(), [record](bool restored) {
        if (auto completions = record.lock()) completions->push_back(restored);
      });
}

std::shared_ptr<AVPlayerViewController> AVPlayerViewController::self() {
  // Needs a shared_ptr that already owns the controller; otherwise shared_from_this throws
  // std::bad_weak_ptr.
  return std::static_pointer_cast<AVPlayerViewController>(shared_from_this());
}
