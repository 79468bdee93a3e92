// Fullscreen and picture in picture.
#include "ios/Video/RCTVideo.h"

void RCTVideo::setFullscreen(bool /*fullscreen*/) {}

void RCTVideo::setFullscreenAutorotate(bool autorotate) {
  _fullscreenAutorotate = autorotate;
}

void RCTVideo::setFullscreenOrientation(const std::optional<std::string>& orientation) {
  _fullscreenOrientation = orientation;
}

// Picture in picture is not available on this platform: both are accepted, no effect.
void RCTVideo::setPictureInPicture(bool /*pictureInPicture*/) {}
void RCTVideo::setRestoreUserInterfaceForPIPStopCompletionHandler(bool /*restore*/) {}

void RCTVideo::handlePictureInPictureEnter() {}
void RCTVideo::handlePictureInPictureExit() {}
void RCTVideo::handleRestoreUserInterfaceForPictureInPictureStop() {}
void RCTVideo::handleViewControllerOverlayViewFrameChange(const std::shared_ptr<UIView>&,
                                                          const ObservedChange<CGRect>&) {}
