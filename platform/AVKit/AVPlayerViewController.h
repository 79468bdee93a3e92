#pragma once

#include <memory>
#include <vector>

#include "platform/AVFoundation/AVLayerVideoGravity.h"
#include "platform/AVFoundation/AVPlayerDisplayReadiness.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/AVKit/AVPlaybackControls.h"
#include "platform/AVKit/AVPlayerViewControllerDelegate.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/core/Observable.h"

class AVPlayer;
class AVPlaybackControlsLayer;

// The system player interface: shows a player's video with the playback controls. Made
// with std::make_shared; holds its player strongly and its delegate weakly. Main queue only.
//
// The content overlay view, between the video and the controls, is made with the
// controller's view (when view() is first asked) and always covers that view's bounds;
// before the view is loaded there is none. The picture is drawn by a player layer at the
// bottom of the view's layer; while showsPlaybackControls is true the controller's own
// playback controls (AVPlaybackControls: the transport bar and the track panel) are drawn
// above everything else in its view, and the subtitles the engine draws move up above the
// bar while it shows.
class AVPlayerViewController : public UIViewController {
 public:
  AVPlayerViewController();
  ~AVPlayerViewController() override;

  const std::shared_ptr<AVPlayer>& player() const { return player_; }
  // Null detaches the picture; readyForDisplay then becomes false.
  void setPlayer(std::shared_ptr<AVPlayer> player);

  bool showsPlaybackControls() const { return showsPlaybackControls_; }
  void setShowsPlaybackControls(bool shows);
  const AVLayerVideoGravity& videoGravity() const { return videoGravity_; }
  // A string that names no gravity is ignored (the gravity stays as it was).
  void setVideoGravity(const AVLayerVideoGravity& gravity);
  bool allowsPictureInPicturePlayback() const { return allowsPictureInPicturePlayback_; }
  void setAllowsPictureInPicturePlayback(bool allows) { allowsPictureInPicturePlayback_ = allows; }

  // Whether the controller shows a frame of its player's current item (see
  // AVPlayerDisplayReadiness). Observe it; it is assigned only when it changes.
  Observable<bool> readyForDisplay{false};
  bool isReadyForDisplay() const { return readyForDisplay.get(); }

  // Null until the view is loaded. Its frame is observable through UIView::observeFrame.
  const std::shared_ptr<UIView>& contentOverlayView() const { return contentOverlayView_; }

  std::shared_ptr<AVPlayerViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AVPlayerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void loadView() override;

  // The remote, while showsPlaybackControls (the view can then become focused): the
  // controls take the presses (AVPlaybackControls says which); menu that the controls do not
  // take dismisses the controller when it is presented. The rest, and every press while
  // showsPlaybackControls is false, go on along the responder chain.
  void pressesBegan(UIPressType type) override;
  static constexpr double kSkipInterval = AVPlaybackControls::kSkipInterval;

  // The playback controls: what they show now (for tests and for the layer that draws them).
  const AVPlaybackControls& playbackControls() const { return *controls_; }

  // What the system does with picture in picture, for tests: each calls the delegate's
  // method synchronously (nothing when there is no delegate), whatever
  // allowsPictureInPicturePlayback says, so that tests can stage any sequence.
  void firePictureInPictureDidStart();
  void firePictureInPictureDidStop();
  // Hands the delegate a completion that records its argument in restoreCompletions().
  void fireRestoreUserInterfaceForPictureInPictureStop();
  const std::vector<bool>& restoreCompletions() const { return *restoreCompletions_; }

 private:
  std::shared_ptr<AVPlayerViewController> self();
  void controlsChanged();

  std::shared_ptr<AVPlayer> player_;
  bool showsPlaybackControls_ = true;
  AVLayerVideoGravity videoGravity_ = AVLayerVideoGravityResizeAspect;
  bool allowsPictureInPicturePlayback_ = true;
  std::shared_ptr<UIView> contentOverlayView_;
  std::shared_ptr<AVPlayerLayer> playerLayer_;
  std::shared_ptr<AVPlaybackControlsLayer> controlsLayer_;
  std::unique_ptr<AVPlaybackControls> controls_;
  ObservationHandle viewFrameObservation_;
  std::weak_ptr<AVPlayerViewControllerDelegate> delegate_;
  std::shared_ptr<std::vector<bool>> restoreCompletions_ = std::make_shared<std::vector<bool>>();
  AVPlayerDisplayReadiness readiness_{readyForDisplay};
};
