#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVPlayerItemLegibleOutput.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/core/NotificationCenter.h"
#include "platform/engine/real/mpv/MpvPlayback.h"
#include "tests/platform/engine/real/RealTestMedia.h"

// Collects the text a legible output delivers, in order (an empty entry when text clears).
class LegibleTextLog : public AVPlayerItemLegibleOutputPushDelegate {
 public:
  void legibleOutput(const std::shared_ptr<AVPlayerItemLegibleOutput>&,
                     const std::vector<std::shared_ptr<NSAttributedString>>& strings,
                     const std::vector<std::shared_ptr<void>>&, CMTime) override {
    std::string shown;
    for (const auto& string : strings) shown += (shown.empty() ? "" : "\n") + string->string();
    texts.push_back(shown);
  }
  std::vector<std::string> texts;
};

// Integration tests on real media: the application's run loop on the real clock, mpv in
// untimed mode (a file plays as fast as it decodes) unless a test asks for real time (to act
// while an item plays). Waits run the loop until a condition holds; a generous bound turns a
// hang into a failure.
class RealPlaybackFixture : public testing::Test {
 protected:
  // Which engine plays: mpv with the test media's contents given by hand (so mpv alone judges
  // bad files), or the real engine with its FFmpeg probe.
  enum class Engine { HandProbed, Real };
  enum class Pace { Untimed, RealTime };
  explicit RealPlaybackFixture(Engine engine = Engine::HandProbed, Pace pace = Pace::Untimed);
  ~RealPlaybackFixture() override;

  // Runs the loop until `condition` holds; false when the bound passed first.
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::seconds bound = std::chrono::seconds(30));
  // Runs every job already queued (and those they queue), up to a marker job.
  void drainQueuedJobs();

  static std::shared_ptr<AVPlayerItem> itemForPath(const std::string& path);
  // The test clip's video with the WebVTT file at `textPath` sideloaded, as the component
  // builds it: a composition of the video track and the text file's track.
  std::shared_ptr<AVPlayerItem> sideloadedItem(const std::string& textPath);
  // A player with the item, once the item has loaded or failed (fails the test after the
  // bound).
  std::shared_ptr<AVPlayer> settledPlayer(const std::shared_ptr<AVPlayerItem>& item);
  static MpvPlayback& playbackOf(const std::shared_ptr<AVPlayerItem>& item);
  // Observes `name` posted by `item` into `posted`; removed by the fixture.
  void recordNotification(const std::string& name, const std::shared_ptr<AVPlayerItem>& item);

  ApplicationRunLoop loop;
  const RealTestMedia& media = RealTestMedia::get();
  std::vector<std::string> posted;
};
