#pragma once

#include "platform/CoreGraphics/CGGeometry.h"

// The display. The television's main screen is 1920 x 1080 points; on a desktop the
// application's window is its screen, one point a pixel, and the system sets its size
// (setBounds) when the window is made and whenever it changes. Main queue.
class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const { return bounds_; }
  // The system's side: the screen's size changed.
  void setBounds(const CGRect& bounds) { bounds_ = bounds; }

  static constexpr CGRect kTelevisionBounds{{0, 0}, {1920, 1080}};

 private:
  explicit UIScreen(CGRect bounds) : bounds_(bounds) {}
  CGRect bounds_;
};
