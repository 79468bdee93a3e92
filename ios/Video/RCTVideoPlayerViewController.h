#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ios/Video/RCTVideoPlayerViewControllerDelegate.h"
#include "platform/AVKit/AVPlayerViewController.h"

// The system player interface of a video view: embedded in controls mode and presented in
// fullscreen. Made with std::make_shared. Main queue only.
//
// When its view disappears (the user leaving fullscreen with the remote, or a dismissal the
// view asked for) it tells its rctDelegate WillDismiss then DidDismiss; the delegate is
// held weakly and looked up again before each call, so a view that is gone hears nothing.
class RCTVideoPlayerViewController : public AVPlayerViewController {
 public:
  RCTVideoPlayerViewController() = default;

  std::shared_ptr<RCTVideoPlayerViewControllerDelegate> rctDelegate() const {
    return rctDelegate_.lock();
  }
  void setRctDelegate(std::weak_ptr<RCTVideoPlayerViewControllerDelegate> delegate) {
    rctDelegate_ = std::move(delegate);
  }

  // Kept current by the view for the fullscreen presentation; nothing on this platform
  // acts on them.
  std::optional<std::string> preferredOrientation;
  std::optional<bool> autorotate;

  void viewDidDisappear(bool animated) override;

 private:
  std::weak_ptr<RCTVideoPlayerViewControllerDelegate> rctDelegate_;
};
