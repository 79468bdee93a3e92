#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ios/Video/Features/RCTPlayerObserver.h"
#include "ios/Video/RCTVideo.h"
#include "platform/AVFAudio/AVAudioSession.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TestRuntime.h"

// One video element on a test runtime, over the simulated engine, with the audio session
// at its launch state.
class VideoViewFixture : public SimEngineFixture {
 protected:
  void SetUp() override { AVAudioSession::resetForTesting(); }
  void TearDown() override { AVAudioSession::resetForTesting(); }

  // Puts a new item of `url` in the view's player (made on first use), as a load does; the
  // item becomes ready when the loop runs.
  std::shared_ptr<AVPlayerItem> installItem(const std::string& url) {
    auto item = itemFor(url);
    view->_playerItem = item;
    if (view->_player) {
      view->_player->replaceCurrentItemWithPlayerItem(item);
    } else {
      view->_player = AVPlayer::playerWithPlayerItem(item);
    }
    return item;
  }

  // Loads `source` (its "uri" in the engine's catalog) through the src property, as the
  // script does, and runs the loop until the load has settled: the item is installed and,
  // unless the media takes time to load, ready and playing.
  std::shared_ptr<AVPlayerItem> loadObserved(const Value& source) {
    runtime->setProperty(tag, "src", source);
    loop.runUntilIdle();
    return view->_playerItem;
  }

  // The events received since the last call, one line each: name and payload.
  std::vector<std::string> takeEvents() {
    std::vector<std::string> lines;
    for (const auto& event : runtime->takeEvents()) lines.push_back(line(event.name, event.body));
    return lines;
  }
  static std::string line(const std::string& name, const Value& body) {
    return name + " " + body.dump();
  }

  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  ViewTag tag = runtime->createView();
  std::shared_ptr<RCTVideo> view = runtime->viewAs<RCTVideo>(tag);
  std::shared_ptr<AVAudioSession> session = AVAudioSession::sharedInstance();
};
