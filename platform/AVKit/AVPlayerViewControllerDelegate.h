#pragma once

#include <functional>
#include <memory>

class AVPlayerViewController;

// Told by a player view controller about picture in picture. Every method is optional (the
// defaults do nothing) and is called on the main queue.
class AVPlayerViewControllerDelegate {
 public:
  virtual ~AVPlayerViewControllerDelegate() = default;

  virtual void playerViewControllerDidStartPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/) {}
  virtual void playerViewControllerDidStopPictureInPicture(
      const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/) {}
  // Picture in picture is stopping and the user asked to return to the application: the
  // delegate restores its interface and then calls `completionHandler` with whether it did.
  virtual void playerViewControllerRestoreUserInterfaceForPictureInPictureStop(
      const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/,
      std::function<void(bool restored)> /*completionHandler*/) {}
};
