#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/engine/sim/SimMedia.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TestRuntime.h"

// One video element on a test runtime over the simulated engine, listening to every event,
// with the application active and back at its launch state afterwards.
class PresentationFixture : public SimEngineFixture {
 protected:
  static constexpr const char* kUrl = "https://example.com/movie.mp4";

  PresentationFixture() {
    UIApplication::sharedApplication().reset();
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
    engine->add(kUrl, SimMedia().duration(60).video(1920, 1080));
    runtime->listenToAll(tag);
  }
  ~PresentationFixture() override { UIApplication::sharedApplication().reset(); }

  // What a load leaves behind: a player (made once) with a new current item of `url`.
  std::shared_ptr<AVPlayerItem> installItem(const std::string& url = kUrl) {
    auto item = itemFor(url);
    view->_playerItem = item;
    if (view->_player) {
      view->_player->replaceCurrentItemWithPlayerItem(item);
    } else {
      view->_player = AVPlayer::playerWithPlayerItem(item);
    }
    return item;
  }

  // The presentation as the modifiers build it after an item is set up.
  void buildPresentation() {
    view->setResizeMode(view->_resizeMode);
    view->setControls(view->_controls);
  }

  // The events received since the last call: "<name> <payload>".
  std::vector<std::string> takeEvents() {
    std::vector<std::string> lines;
    for (const auto& event : runtime->takeEvents()) lines.push_back(line(event.name, event.body));
    return lines;
  }
  std::string line(const std::string& name, const Value& body) const {
    return name + " " + body.dump();
  }
  std::string targetEvent(const std::string& name) const {
    return line(name, Value{{"target", tag}});
  }

  std::shared_ptr<TestRuntime> runtime = TestRuntime::make();
  RCTViewTag tag = runtime->createView();
  std::shared_ptr<RCTVideo> view = runtime->viewAs<RCTVideo>(tag);
};
