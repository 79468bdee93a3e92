#pragma once

// Plane geometry in points. Two rectangles are equal only when their origins and sizes
// are exactly equal (no tolerance, no normalisation of negative sizes).
struct CGPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGRect CGRectZero{};

inline CGRect CGRectMake(double x, double y, double width, double height) {
  return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
  return a == b;
}
