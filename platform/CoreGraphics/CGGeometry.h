/*
 * Defines point, size and rectangle values with functions to make, compare and print them. A
 * rectangle is a point plus a size, so its equality and its printed form are built from theirs.
 */
#pragma once

#include <ostream>

// Geometry values of the drawing and layout frameworks. Plain values; equality is exact
// (a rectangle equals another only when origin and size are exactly equal).
using CGFloat = double;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  // Compares all four numbers without tolerance: an x of 0.1 + 0.2 differs from 0.3, and a NaN
  // makes a rectangle unequal even to itself.
  bool operator==(const CGRect&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
  return CGPoint{x, y};
}
inline CGSize CGSizeMake(CGFloat width, CGFloat height) {
  return CGSize{width, height};
}
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRect{{x, y}, {width, height}};
}
inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
  return a == b;
}
inline bool CGSizeEqualToSize(const CGSize& a, const CGSize& b) {
  return a == b;
}

inline std::ostream& operator<<(std::ostream& out, const CGSize& s) {
  return out << "{" << s.width << ", " << s.height << "}";
}
inline std::ostream& operator<<(std::ostream& out, const CGPoint& p) {
  return out << "{" << p.x << ", " << p.y << "}";
}
// CGRectMake(1, 2, 30, 40) prints as {{1, 2}, {30, 40}}; digits follow the stream's current
// precision.
inline std::ostream& operator<<(std::ostream& out, const CGRect& r) {
  return out << "{" << r.origin << ", " << r.size << "}";
}
