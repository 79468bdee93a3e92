#pragma once

#include <functional>
#include <memory>

#include "platform/AVFoundation/AVMediaFormat.h"

class AVMediaSelectionOption;
class AVPlayerViewController;

// Told by a player view controller about picture in picture and about what the person did
// with its playback controls. Every method is optional (the defaults do nothing) and is
// called on the main queue.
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

  // The person paused (true) or played (false) with the controls; the player's rate has
  // already changed.
  virtual void playerViewControllerDidChoosePlayState(
      const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/, bool /*paused*/) {}
  // The person chose an option of the item's audible or legible group in the track panel
  // (null: subtitles off); the item's selection has already changed.
  virtual void playerViewControllerDidChooseMediaOption(
      const std::shared_ptr<AVPlayerViewController>& /*playerViewController*/,
      const AVMediaCharacteristic& /*characteristic*/,
      const std::shared_ptr<AVMediaSelectionOption>& /*option*/) {}
};
