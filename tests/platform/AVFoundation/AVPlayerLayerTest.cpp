/*
 * Checks a player layer's defaults, its place in a layer tree and which gravity values it accepts.
 */
#include "platform/AVFoundation/AVPlayerLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/core/TestLoop.h"

namespace {

TEST(AVPlayerLayer, HoldsItsPlayerAndStartsWithTheAspectGravity) {
  // Declared first and so destroyed last, which keeps the loop in place for as long as the player
  // and the layer exist.
  TestLoop loop;
  auto player = AVPlayer::player();
  auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
  EXPECT_EQ(layer->player(), player);
  EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravityResizeAspect);
  EXPECT_FALSE(layer->isReadyForDisplay());

  auto root = std::make_shared<CALayer>();
  root->addSublayer(layer);
  EXPECT_EQ(layer->superlayer(), root);
  layer->setPlayer(nullptr);
  EXPECT_EQ(layer->player(), nullptr);
}

TEST(AVPlayerLayer, TakesOnlyTheThreeGravities) {
  TestLoop loop;
  auto layer = AVPlayerLayer::playerLayerWithPlayer(nullptr);
  struct Case {
    std::string given;
    std::string expected;
  };
  // The rows build on each other, since they share one layer: an unknown or empty value must leave
  // the gravity from the row before, so their order matters. The last row shows that a valid value
  // still works after refused ones.
  const Case cases[] = {
      {AVLayerVideoGravityResizeAspectFill, AVLayerVideoGravityResizeAspectFill},
      {AVLayerVideoGravityResize, AVLayerVideoGravityResize},
      {"resize", AVLayerVideoGravityResize},  // unknown: unchanged
      {"", AVLayerVideoGravityResize},
      {AVLayerVideoGravityResizeAspect, AVLayerVideoGravityResizeAspect},
  };
  for (const auto& c : cases) {
    layer->setVideoGravity(c.given);
    EXPECT_EQ(layer->videoGravity(), c.expected) << "after '" << c.given << "'";
  }
}

}  // namespace
