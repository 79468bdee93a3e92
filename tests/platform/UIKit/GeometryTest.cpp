/*
 * Checks that rectangles are compared by their four stored numbers, with no tolerance and no
 * normalising.
 */
#include <gtest/gtest.h>

#include "platform/CoreGraphics/CGGeometry.h"

TEST(CGRect, EqualOnlyWhenOriginAndSizeAreExactlyEqual) {
  struct Case {
    CGRect other;
    bool equal;
  };
  const CGRect base = CGRectMake(10, 20, 300, 200);
  // The last case covers the same area, since 310 - 300 = 10 and 220 - 200 = 20, but its stored
  // numbers differ.
  const Case cases[] = {
      {CGRectMake(10, 20, 300, 200), true},
      {CGRectMake(10.000001, 20, 300, 200), false},
      {CGRectMake(10, 21, 300, 200), false},
      {CGRectMake(10, 20, 301, 200), false},
      {CGRectMake(10, 20, 300, 199.5), false},
      {CGRectMake(310, 220, -300, -200), false},  // same area, other representation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CGRectEqualToRect(base, c.other), c.equal);
    EXPECT_EQ(base == c.other, c.equal);
  }
  EXPECT_EQ(CGRectZero, CGRectMake(0, 0, 0, 0));
}
