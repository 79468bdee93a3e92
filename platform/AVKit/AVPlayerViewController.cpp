#include "platform/AVKit/AVPlayerViewController.h"

#include <utility>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/core/RunLoop.h"

void AVPlayerViewController::setPlayer(std::shared_ptr<AVPlayer> player) {
  assertMainQueue();
  player_ = std::move(player);
  readiness_.setPlayer(player_);
}

void AVPlayerViewController::setVideoGravity(const AVLayerVideoGravity& gravity) {
  assertMainQueue();
  if (AVLayerVideoGravityIsKnown(gravity)) videoGravity_ = gravity;
}

void AVPlayerViewController::loadView() {
  UIViewController::loadView();
  auto root = viewIfLoaded();
  if (!root) return;
  contentOverlayView_ = std::make_shared<UIView>(root->bounds());
  root->addSubview(contentOverlayView_);
  // The overlay is resized with its superview, as a flexible-size autoresizing view is.
  std::weak_ptr<UIView> weakRoot = root;
  std::weak_ptr<UIView> weakOverlay = contentOverlayView_;
  viewFrameObservation_ =
      root->observeFrame(ObservingOptions::New, [weakRoot, weakOverlay](const auto&) {
        auto root = weakRoot.lock();
        auto overlay = weakOverlay.lock();
        if (!root || !overlay || overlay->superview() != root) return;
        if (overlay->frame() != root->bounds()) overlay->setFrame(root->bounds());
      });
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
  std::weak_ptr<std::vector<bool>> record = restoreCompletions_;
  delegate->playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      self(), [record](bool restored) {
        if (auto completions = record.lock()) completions->push_back(restored);
      });
}

std::shared_ptr<AVPlayerViewController> AVPlayerViewController::self() {
  return std::static_pointer_cast<AVPlayerViewController>(shared_from_this());
}
