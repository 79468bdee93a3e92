#pragma once

#include "platform/CoreGraphics/CGGeometry.h"

// Posted on the main queue (object null) when the screen's size or scale changed: the window
// was resized or made to cover the display.
inline constexpr const char* UIScreenModeDidChangeNotification = "UIScreenModeDidChangeNotification";

// The display. The television's main screen is 1920 x 1080 points; on a desktop the
// application's window is its screen, one point a pixel (scale 1), and the system sets its
// size (setBounds) when the window is made and whenever it changes. Main queue.
class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const { return bounds_; }
  // The number of the display's pixels along one point.
  CGFloat scale() const { return scale_; }
  // The system's side: the screen's size changed. Posts UIScreenModeDidChangeNotification
  // when it differs from what it was.
  void setBounds(const CGRect& bounds);
  void setScale(CGFloat scale);

  static constexpr CGRect kTelevisionBounds{{0, 0}, {1920, 1080}};

 private:
  explicit UIScreen(CGRect bounds) : bounds_(bounds) {}
  CGRect bounds_;
  CGFloat scale_ = 1;
};
