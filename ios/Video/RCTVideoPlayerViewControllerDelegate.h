#pragma once

#include <memory>

class AVPlayerViewController;

// Told by an RCTVideoPlayerViewController that its view has gone from the screen, as two
// calls in this order. The video view is the one implementer. Main queue only.
class RCTVideoPlayerViewControllerDelegate {
 public:
  virtual ~RCTVideoPlayerViewControllerDelegate() = default;
  virtual void videoPlayerViewControllerWillDismiss(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) = 0;
  virtual void videoPlayerViewControllerDidDismiss(
      const std::shared_ptr<AVPlayerViewController>& playerViewController) = 0;
};
