/*
 * Turns player callbacks into lines of text, so that a test can compare a whole sequence of
 * observer reports with a list of strings. Handlers that concern an object go through record(),
 * which looks its label up in names_ and adds the text that describe() made of the change; the
 * others push a finished line themselves. Both paths append to the same vector, so the order
 * between different kinds of callback is kept. Labels are resolved when a line is made, so name()
 * has to come before the callback it should affect.
 */
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ios/Video/Features/RCTPlayerObserverHandler.h"
#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVPlayerLayer.h"
#include "platform/AVKit/AVPlayerViewController.h"
#include "platform/Foundation/NSAttributedString.h"

// A player view stand-in for observer tests: records every call, in order, as one line
// "method object change". Objects are shown by the names the test gave them (name()),
// changes as "old=..;new=.." with "-" for a value the observation did not ask for.
class RecordingObserverHandler : public RCTPlayerObserverHandler {
 public:
  // The key is the bare address and nothing is owned, so a label means something only while its
  // object lives. Naming the same address again replaces the label, but lines already recorded
  // keep the old one.
  void name(const void* object, std::string label) { names_[object] = std::move(label); }
  // Leaves calls empty, so the next take() returns only what was recorded in between.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  void handleDidFailToFinishPlaying(const Notification* n) override {
    // The notification is dereferenced and must not be null. An object that was never named is
    // shown as "?".
    record("failToFinish", n->object.get());
  }
  void handlePlaybackStalled(const Notification* n) override { record("stalled", n->object.get()); }
  void handlePlayerItemDidReachEnd(const Notification* n) override {
    record("reachEnd", n->object.get());
  }
  void handleAVPlayerAccess(const Notification* n) override { record("access", n->object.get()); }

  void handlePictureInPictureEnter() override { calls.push_back("pipEnter"); }
  void handlePictureInPictureExit() override { calls.push_back("pipExit"); }
  void handleRestoreUserInterfaceForPictureInPictureStop() override {
    calls.push_back("pipRestore");
  }
  void handleControlsPlayStateChoice(bool paused) override {
    calls.push_back(paused ? "controlsPause" : "controlsPlay");
  }
  void handleControlsMediaOptionChoice(const AVMediaCharacteristic& characteristic,
                                       const std::shared_ptr<AVMediaSelectionOption>& option) override {
    // Only the presence of an option is recorded, not which one: a null option adds " off" to the
    // line.
    calls.push_back("controlsChoice " + characteristic + (option ? "" : " off"));
  }
  void handleTimeUpdate(CMTime time) override {
    // std::to_string writes six decimals, so 1.5 seconds is recorded as "time 1.500000".
    calls.push_back("time " + std::to_string(CMTimeGetSeconds(time)));
  }
  void handleReadyForDisplay(const ReadyForDisplaySource& object,
                             const ObservedChange<bool>& change) override {
    // The source is a variant, so the visitor reduces whichever alternative is held to its
    // address. The explicit return type gives the alternatives one common result type, which
    // std::visit requires.
    const void* shown = std::visit([](const auto& o) -> const void* { return o.get(); }, object);
    record("readyForDisplay", shown, describe(change));
  }
  void handleTimeMetadataChange(
      const std::vector<std::shared_ptr<AVMetadataItem>>& timedMetadata) override {
    // Records how many items came, not their contents.
    calls.push_back("metadata " + std::to_string(timedMetadata.size()));
  }
  void handlePlayerItemStatusChange(const std::shared_ptr<AVPlayerItem>& item,
                                    const ObservedChange<AVPlayerItemStatus>& change) override {
    record("status", item.get(), describe(change));
  }
  void handlePlaybackBufferKeyEmpty(const std::shared_ptr<AVPlayerItem>& item,
                                    const ObservedChange<bool>& change) override {
    record("bufferEmpty", item.get(), describe(change));
  }
  void handlePlaybackLikelyToKeepUp(const std::shared_ptr<AVPlayerItem>& item,
                                    const ObservedChange<bool>& change) override {
    record("likelyToKeepUp", item.get(), describe(change));
  }
  void handleTimeControlStatusChange(
      const std::shared_ptr<AVPlayer>& player,
      const ObservedChange<AVPlayerTimeControlStatus>& change) override {
    record("timeControlStatus", player.get(), describe(change));
  }
  void handlePlaybackRateChange(const std::shared_ptr<AVPlayer>& player,
                                const ObservedChange<float>& change) override {
    record("rate", player.get(), describe(change));
  }
  void handleVolumeChange(const std::shared_ptr<AVPlayer>& player,
                          const ObservedChange<float>& change) override {
    record("volume", player.get(), describe(change));
  }
  void handleExternalPlaybackActiveChange(const std::shared_ptr<AVPlayer>& player,
                                          const ObservedChange<bool>& change) override {
    record("externalPlayback", player.get(), describe(change));
  }
  void handleViewControllerOverlayViewFrameChange(const std::shared_ptr<UIView>& overlay,
                                                  const ObservedChange<CGRect>& change) override {
    record("overlayFrame", overlay.get(), describe(change));
  }
  void handleTracksChange(
      const std::shared_ptr<AVPlayerItem>& item,
      const ObservedChange<std::vector<std::shared_ptr<AVPlayerItemTrack>>>& change) override {
    record("tracks", item.get(), describe(change));
  }
  void handleLegibleOutput(
      const std::vector<std::shared_ptr<NSAttributedString>>& strings) override {
    // The strings are joined by spaces without quotes, so {"a", "b"} and {"a b"} both give
    // "legible a b". An empty list gives "legible" alone.
    std::string text = "legible";
    for (const auto& s : strings) text += " " + s->string();
    calls.push_back(text);
  }

  std::vector<std::string> calls;

 private:
  static std::string show(bool v) { return v ? "true" : "false"; }
  // A stream drops trailing zeros where std::to_string would not: 0.5 gives "0.5" and 1.0 gives
  // "1".
  static std::string show(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }
  static std::string show(int v) { return std::to_string(v); }
  // A frame at 0,10 that is 320 wide and 180 high reads "0,10,320x180".
  static std::string show(const CGRect& r) {
    std::ostringstream out;
    out << r.origin.x << "," << r.origin.y << "," << r.size.width << "x" << r.size.height;
    return out.str();
  }
  // Shows the size only, so a change from one track to two reads "old=[1];new=[2]".
  template <class T>
  static std::string show(const std::vector<T>& v) {
    return "[" + std::to_string(v.size()) + "]";
  }
  template <class T>
  static std::string describe(const ObservedChange<T>& change) {
    auto part = [](const std::optional<T>& v) -> std::string {
      if (!v) return "-";
      // A scoped enum has no implicit conversion to int, so it is cast and shown as its number;
      // expected lines therefore depend on the enumerators' values. The test has to be constexpr
      // so that show() is not instantiated with the enum itself.
      if constexpr (std::is_enum_v<T>) {
        return show(static_cast<int>(*v));
      } else {
        return show(*v);
      }
    };
    return "old=" + part(change.oldValue) + ";new=" + part(change.newValue);
  }
  void record(const std::string& method, const void* object, const std::string& change = "") {
    // find() leaves names_ unchanged for an unknown object, where operator[] would add an empty
    // label and hide the "?".
    auto it = names_.find(object);
    std::string line = method + " " + (it == names_.end() ? "?" : it->second);
    // Callbacks without a change leave no trailing space. A described change is never empty,
    // because it starts with "old=".
    if (!change.empty()) line += " " + change;
    calls.push_back(line);
  }

  std::map<const void*, std::string> names_;
};
