#include "ios/Video/RCTVideoPlayerViewController.h"

#include "platform/core/RunLoop.h"

void RCTVideoPlayerViewController::viewDidDisappear(bool animated) {
  assertMainQueue();
  AVPlayerViewController::viewDidDisappear(animated);
  // The delegate may let go of this controller while handling the first call.
  auto self = std::static_pointer_cast<AVPlayerViewController>(shared_from_this());
  if (auto delegate = rctDelegate()) delegate->videoPlayerViewControllerWillDismiss(self);
  if (auto delegate = rctDelegate()) delegate->videoPlayerViewControllerDidDismiss(self);
}
