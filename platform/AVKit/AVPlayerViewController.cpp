/*
 * Joins a player, its picture layer and the playback controls into one view controller. Setters
 * store their value first and hand it to the layers only if these exist; loadView later builds the
 * layers from the stored values, so a player or gravity may be set before or after the view loads.
 * What the controls report comes back through the listener set in the constructor, which tells the
 * delegate of choices and refreshes the layers. Remote presses go to the controls first, then to
 * dismissal, then to the base class.
 */
#include "platform/AVKit/AVPlayerViewController.h"

#include <utility>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVKit/AVPlaybackControlsLayer.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/core/RunLoop.h"

namespace {
// The controller's view: it takes the remote's presses first while the controls are shown.
class AVPlayerControllerView : public UIView {
 public:
  AVPlayerControllerView(const CGRect& frame, std::weak_ptr<AVPlayerViewController> controller)
      : UIView(frame), controller_(std::move(controller)) {}
  // Asks the controller each time, so a change of showsPlaybackControls counts at the next query;
  // once the controller is gone the answer is false.
  bool canBecomeFocused() const override {
    auto controller = controller_.lock();
    return controller && controller->showsPlaybackControls();
  }

 private:
  // Weak because the controller owns this view; a strong pointer would make a cycle that frees
  // neither.
  std::weak_ptr<AVPlayerViewController> controller_;
};
}  // namespace

AVPlayerViewController::AVPlayerViewController() {
  // The controls live as long as the controller and call back only while it is there.
  controls_ = std::make_unique<AVPlaybackControls>(AVPlaybackControls::Listener{
      .playStateChosen =
          [this](bool paused) {
            if (auto delegate = delegate_.lock())
              delegate->playerViewControllerDidChoosePlayState(self(), paused);
          },
      .mediaOptionChosen =
          [this](const AVMediaCharacteristic& characteristic,
                 const std::shared_ptr<AVMediaSelectionOption>& option) {
            if (auto delegate = delegate_.lock())
              delegate->playerViewControllerDidChooseMediaOption(self(), characteristic, option);
          },
      .appearanceChanged = [this] { controlsChanged(); },
  });
}

AVPlayerViewController::~AVPlayerViewController() = default;

void AVPlayerViewController::setPlayer(std::shared_ptr<AVPlayer> player) {
  assertMainQueue();
  // The argument is empty after this move, so the steps below must read player_.
  player_ = std::move(player);
  readiness_.setPlayer(player_);
  if (playerLayer_) playerLayer_->setPlayer(player_);
  controls_->setPlayer(player_);
}

void AVPlayerViewController::setShowsPlaybackControls(bool shows) {
  showsPlaybackControls_ = shows;
  controls_->setEnabled(shows);
}

// Called by the controls and at the end of loadView. Before the view is loaded both layers are
// null and nothing happens.
void AVPlayerViewController::controlsChanged() {
  if (controlsLayer_) controlsLayer_->controlsChanged();
  // The engine's subtitles stay readable above the bar.
  if (playerLayer_) {
    playerLayer_->setSubtitleInset(
        controls_->isBarShown() ? AVPlaybackControlsLayer::barShare(playerLayer_->bounds()) : 0.0);
  }
}

void AVPlayerViewController::setVideoGravity(const AVLayerVideoGravity& gravity) {
  assertMainQueue();
  // An unknown gravity leaves videoGravity_ as it was, and the layer is then just given its
  // current value again.
  if (AVLayerVideoGravityIsKnown(gravity)) videoGravity_ = gravity;
  if (playerLayer_) playerLayer_->setVideoGravity(videoGravity_);
}

void AVPlayerViewController::loadView() {
  setView(std::make_shared<AVPlayerControllerView>(UIScreen::mainScreen().bounds(), self()));
  auto root = viewIfLoaded();
  if (!root) return;
  // The order of adding below is the stacking order: picture, overlay, controls. The layer starts
  // with the gravity and player stored before loading.
  playerLayer_ = std::make_shared<AVPlayerLayer>();
  playerLayer_->setFrame(root->bounds());
  playerLayer_->setVideoGravity(videoGravity_);
  playerLayer_->setPlayer(player_);
  root->layer()->addSublayer(playerLayer_);
  contentOverlayView_ = std::make_shared<UIView>(root->bounds());
  root->addSubview(contentOverlayView_);
  // Above the overlay and whatever is put in it (added last); drawn only while the controls
  // show.
  controlsLayer_ = std::make_shared<AVPlaybackControlsLayer>(self());
  controlsLayer_->setFrame(root->bounds());
  root->layer()->addSublayer(controlsLayer_);
  // The overlay is resized with its superview, as a flexible-size autoresizing view is.
  std::weak_ptr<UIView> weakRoot = root;
  // Weak captures keep the observer from prolonging the life of the view and layers it resizes.
  std::weak_ptr<UIView> weakOverlay = contentOverlayView_;
  std::weak_ptr<AVPlayerLayer> weakLayer = playerLayer_;
  std::weak_ptr<AVPlaybackControlsLayer> weakControls = controlsLayer_;
  viewFrameObservation_ = root->observeFrame(
      ObservingOptions::New, [weakRoot, weakOverlay, weakLayer, weakControls](const auto&) {
        auto root = weakRoot.lock();
        if (auto layer = weakLayer.lock(); root && layer) layer->setFrame(root->bounds());
        if (auto layer = weakControls.lock(); root && layer) layer->setFrame(root->bounds());
        auto overlay = weakOverlay.lock();
        // An overlay that has been moved to another superview is no longer sized from here.
        if (!root || !overlay || overlay->superview() != root) return;
        if (overlay->frame() != root->bounds()) overlay->setFrame(root->bounds());
      });
  // Changes reported before the layers existed reached nothing, so the new layers are brought up
  // to date here.
  controlsChanged();
}

void AVPlayerViewController::pressesBegan(UIPressType type) {
  assertMainQueue();
  if (!showsPlaybackControls_ || !player_) return UIViewController::pressesBegan(type);
  // The controls come before the Menu check, so a Menu press they take does not also dismiss the
  // controller.
  if (controls_->press(type)) return;
  // A controller that is not presented has nothing to dismiss; its Menu press goes on to the base
  // class.
  if (type == UIPressType::Menu && presentingViewController()) {
    dismissViewControllerAnimated(true, {});
    return;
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
  // The delegate may keep the handler and call it late. The weak record makes a call after the
  // controller's end do nothing; each earlier call appends one entry, so two calls leave two.
  std::weak_ptr<std::vector<bool>> record = restoreCompletions_;
  delegate->playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      self(), [record](bool restored) {
        if (auto completions = record.lock()) completions->push_back(restored);
      });
}

// Needs a shared_ptr that already owns the controller: shared_from_this throws std::bad_weak_ptr
// otherwise, so this must not be called from the constructor. The listener's lambdas call it only
// when they run.
std::shared_ptr<AVPlayerViewController> AVPlayerViewController::self() {
  return std::static_pointer_cast<AVPlayerViewController>(shared_from_this());
}
