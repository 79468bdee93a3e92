/*
 * Follows one layer through nested transactions and checks which animation duration it records at
 * each frame change. The open transactions are static state, so begins and commits have to
 * balance, and the test ends at depth 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/CATransaction.h"
#include "platform/core/TestLoop.h"

TEST(CATransaction, FrameChangesTakeTheDurationOfTheInnermostOpenTransaction) {
  TestLoop loop;
  auto layer = std::make_shared<CALayer>();
  EXPECT_EQ(layer->lastFrameAnimationDuration(), std::nullopt);

  layer->setFrame(CGRectMake(0, 0, 10, 10));
  EXPECT_EQ(layer->lastFrameAnimationDuration(), CATransaction::kImplicitAnimationDuration);

  CATransaction::setAnimationDuration(3);  // no transaction open: ignored
  EXPECT_EQ(CATransaction::animationDuration(), CATransaction::kImplicitAnimationDuration);

  CATransaction::begin();
  // Zero is a duration in its own right and must not be taken for "not set", which would give the
  // implicit one.
  CATransaction::setAnimationDuration(0);
  layer->setFrame(CGRectMake(0, 0, 20, 20));
  EXPECT_EQ(layer->lastFrameAnimationDuration(), 0.0);

  CATransaction::begin();  // inherits 0 until set
  EXPECT_EQ(CATransaction::animationDuration(), 0.0);
  CATransaction::setAnimationDuration(1.5);
  layer->setFrame(CGRectMake(0, 0, 30, 30));
  EXPECT_EQ(layer->lastFrameAnimationDuration(), 1.5);
  EXPECT_EQ(CATransaction::depth(), 2);
  CATransaction::commit();

  // Committing the inner transaction discards its 1.5 and brings back the outer one's 0.
  EXPECT_EQ(CATransaction::animationDuration(), 0.0);
  CATransaction::commit();
  CATransaction::commit();  // nothing open: no effect
  EXPECT_EQ(CATransaction::depth(), 0);
  layer->setFrame(CGRectMake(0, 0, 40, 40));
  EXPECT_EQ(layer->lastFrameAnimationDuration(), CATransaction::kImplicitAnimationDuration);
}
