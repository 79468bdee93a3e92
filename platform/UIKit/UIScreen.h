#pragma once

#include "platform/CoreGraphics/CGGeometry.h"

// The display. The television's main screen is 1920 x 1080 points.
class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const { return bounds_; }

 private:
  explicit UIScreen(CGRect bounds) : bounds_(bounds) {}
  CGRect bounds_;
};
