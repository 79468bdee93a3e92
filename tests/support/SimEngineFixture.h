/*
 * Gives each test its own loop and simulated engine, with helpers that turn a URL string into an
 * asset or a player item. Each helper builds on the one before it, so a malformed URL is reported
 * in one place.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"

// A test on the virtual clock with the simulated engine installed (and removed after).
//
//   TEST_F(SimEngineFixture, Plays) {
//     engine->add(kUrl, SimMedia().duration(10).video(1920, 1080));
//     auto player = AVPlayer::playerWithPlayerItem(itemFor(kUrl));
//     player->play();
//     loop.advance(std::chrono::seconds(1));
//   }
class SimEngineFixture : public testing::Test {
 protected:
  // This body runs before the members are destroyed, so the engine stops being the current one
  // while it and the loop still exist.
  ~SimEngineFixture() override { MediaEngine::setCurrent(nullptr); }

  static NSURL urlFor(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    // Records a failure without ending the test; the fallback below only gives the caller a URL to
    // go on with.
    if (!parsed) ADD_FAILURE() << "not a URL: " << url;
    return parsed.value_or(NSURL::fileURLWithPath("/"));
  }
  static std::shared_ptr<AVURLAsset> assetFor(const std::string& url) {
    return AVURLAsset::URLAssetWithURL(urlFor(url));
  }
  static std::shared_ptr<AVPlayerItem> itemFor(const std::string& url) {
    return AVPlayerItem::playerItemWithAsset(assetFor(url));
  }
  static double seconds(CMTime time) { return CMTimeGetSeconds(time); }

  // Declared before the engine, so it is made first and destroyed last.
  TestLoop loop;
  std::shared_ptr<SimulatedEngine> engine = SimulatedEngine::install();
};
