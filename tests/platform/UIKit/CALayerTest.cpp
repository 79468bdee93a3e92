/*
 * Checks the layer tree, where a layer has one parent at a time and cannot become its own
 * ancestor, and then how frame, bounds and the need to display depend on each other.
 */
#include <gtest/gtest.h>

#include "platform/UIKit/CALayer.h"

TEST(CALayer, SublayersKeepOrderAndMoveBetweenParents) {
  auto a = std::make_shared<CALayer>();
  auto b = std::make_shared<CALayer>();
  auto x = std::make_shared<CALayer>();
  auto y = std::make_shared<CALayer>();
  a->addSublayer(x);
  a->addSublayer(y);
  EXPECT_EQ(a->sublayers(), (std::vector<std::shared_ptr<CALayer>>{x, y}));
  EXPECT_EQ(x->superlayer(), a);

  b->addSublayer(x);
  EXPECT_EQ(a->sublayers(), (std::vector<std::shared_ptr<CALayer>>{y}));
  EXPECT_EQ(b->sublayers(), (std::vector<std::shared_ptr<CALayer>>{x}));
  EXPECT_EQ(x->superlayer(), b);

  // y still belongs to a at this point, so the insertion has to take it out of a as well as put it
  // before x.
  b->insertSublayerBelow(y, x);
  EXPECT_EQ(b->sublayers(), (std::vector<std::shared_ptr<CALayer>>{y, x}));
  EXPECT_TRUE(a->sublayers().empty());

  y->removeFromSuperlayer();
  EXPECT_EQ(y->superlayer(), nullptr);
  EXPECT_EQ(b->sublayers(), (std::vector<std::shared_ptr<CALayer>>{x}));
}

TEST(CALayer, RefusesCyclesAndHoldsItsSuperlayerWeakly) {
  auto parent = std::make_shared<CALayer>();
  auto child = std::make_shared<CALayer>();
  parent->addSublayer(child);
  // parent is already above child, so this call would close a loop, and the next would make child
  // its own parent. Both must leave the tree as it was.
  child->addSublayer(parent);
  child->addSublayer(child);
  EXPECT_TRUE(child->sublayers().empty());
  EXPECT_EQ(parent->superlayer(), nullptr);

  std::weak_ptr<CALayer> weakParent = parent;
  // This was the only strong reference left, so the expiry below shows that the child's link
  // upwards does not keep its parent alive.
  parent.reset();
  EXPECT_TRUE(weakParent.expired());
  EXPECT_EQ(child->superlayer(), nullptr);
}

TEST(CALayer, ResizingMarksDisplayOnlyWhenAskedTo) {
  struct Case {
    bool onBoundsChange;
    CGRect newFrame;
    bool needsDisplay;
  };
  const Case cases[] = {
      {true, CGRectMake(0, 0, 200, 100), true},
      {true, CGRectMake(50, 50, 100, 100), false},  // moved, same size
      {false, CGRectMake(0, 0, 200, 100), false},
  };
  for (const auto& c : cases) {
    CALayer layer;
    // The starting size is set before the flag, so the flag applies only to the second frame
    // change.
    layer.setFrame(CGRectMake(0, 0, 100, 100));
    layer.setNeedsDisplayOnBoundsChange(c.onBoundsChange);
    layer.setFrame(c.newFrame);
    EXPECT_EQ(layer.needsDisplay(), c.needsDisplay);
    EXPECT_EQ(layer.bounds(), CGRectMake(0, 0, c.newFrame.size.width, c.newFrame.size.height));
  }
}

TEST(CALayer, SetBoundsKeepsTheCentre) {
  CALayer layer;
  layer.setFrame(CGRectMake(100, 100, 200, 100));
  // The centre is (100 + 200/2, 100 + 100/2) = (200, 150). A size of 100 by 50 around it starts at
  // (200 - 50, 150 - 25) = (150, 125).
  layer.setBounds(CGRectMake(0, 0, 100, 50));
  EXPECT_EQ(layer.frame(), CGRectMake(150, 125, 100, 50));
}
