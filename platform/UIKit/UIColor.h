#pragma once

// A colour as red, green, blue and alpha components in [0, 1].
struct UIColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  friend bool operator==(const UIColor&, const UIColor&) = default;

  static UIColor whiteColor() { return UIColor{1, 1, 1, 1}; }
  static UIColor blackColor() { return UIColor{0, 0, 0, 1}; }
  static UIColor clearColor() { return UIColor{0, 0, 0, 0}; }
};
