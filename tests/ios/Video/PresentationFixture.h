#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ios/Video/RCTVideo.h"
#include "ios/Video/RCTVideoPlayerViewController.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/engine/sim/SimMedia.h"
#include "tests/ios/Video/VideoViewFixture.h"

// The video element of VideoViewFixture listening to every event, with the application
// active and back at its launch state afterwards.
class PresentationFixture : public VideoViewFixture {
 protected:
  static constexpr const char* kUrl = "https://example.com/movie.mp4";

  PresentationFixture() {
    UIApplication::sharedApplication().reset();
    UIApplication::sharedApplication().setApplicationState(UIApplicationState::Active);
    engine->add(kUrl, SimMedia().duration(60).video(1920, 1080));
    runtime->listenToAll(tag);
  }
  ~PresentationFixture() override { UIApplication::sharedApplication().reset(); }

  std::shared_ptr<AVPlayerItem> installItem(const std::string& url = kUrl) {
    return VideoViewFixture::installItem(url);
  }

  // The presentation as the modifiers build it after an item is set up.
  void buildPresentation() {
    view->setResizeMode(view->_resizeMode);
    view->setControls(view->_controls);
  }

  std::string targetEvent(const std::string& name) const {
    return line(name, Value{{"target", tag}});
  }
};
