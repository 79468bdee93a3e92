#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/TestLoop.h"
#include "platform/core/Value.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestRuntime.h"

class AVPlayer;
class AVPlayerItem;
class AVPlayerLayer;
class AVPlayerViewController;
class RCTVideo;
class SimulatedEngine;

// A random walk over everything a script, the system and the network can do to video
// elements, on the simulated engine and a virtual clock: elements made and removed,
// properties with good and bad values, commands (promise ones included), application state
// and audio route changes, stalls and failures, clock advances. Each step is drawn from
// `choose`, so the same choices replay the same walk: a seeded generator for the stress
// test, the input bytes for a fuzz target.
//
// After every step, and after all views are gone at the end of each round, the walk checks
// what must always hold and answers the first broken rule as a message:
//   - no promise callback runs more than once;
//   - the registry lists exactly the views that are alive;
//   - once every view is destroyed and the loop has run dry: every promise settled once, no
//     notification registration beyond the baseline, no observation or periodic time
//     observer on any player, item, layer or controller the views used, no player in the
//     now-playing manager.
//
// Construct it on the main thread of a test (it makes its own TestLoop, engine, temporary
// home and runtime, and puts the process-wide stand-ins back to their launch state).
class VideoRandomWalk {
 public:
  // Answers a number in [0, bound); bound is at least 1.
  using Chooser = std::function<std::uint32_t(std::uint32_t bound)>;

  // With `backgroundSeed`, the loop runs background jobs shuffled by that seed (see
  // TestLoop::shuffleBackground), so that the walk also meets the orders the application's
  // worker threads can produce.
  explicit VideoRandomWalk(Chooser choose,
                           std::optional<std::uint64_t> backgroundSeed = std::nullopt);
  ~VideoRandomWalk();
  VideoRandomWalk(const VideoRandomWalk&) = delete;
  VideoRandomWalk& operator=(const VideoRandomWalk&) = delete;

  // One random step, then the per-step checks. Answers the broken rule, if any.
  std::optional<std::string> step();
  // Removes every view, lets the loop run dry and checks the end-of-round rules; the walk
  // can go on afterwards with new views.
  std::optional<std::string> finishRound();
  // Steps until `steps` are done or a rule breaks; a round ends every `roundLength` steps
  // and after the last one. The message names the step that broke the rule.
  std::optional<std::string> run(std::uint64_t steps, std::uint64_t roundLength = 500);

  // Prints every step's action to standard error before it runs its checks (to find the
  // step of a crash or a hang).
  void setTrace(bool trace) { trace_ = trace; }

  // Applies `source` as the `src` of a new element (the fuzz target's first move).
  void startWithSource(const Value& source);

  // What the last step did, for messages.
  const std::string& lastAction() const { return lastAction_; }
  TestRuntime& runtime() { return *runtime_; }
  TestLoop& loop() { return loop_; }

 private:
  std::uint32_t pick(std::uint32_t bound) { return bound <= 1 ? 0 : choose_(bound); }
  template <class T>
  const T& pickFrom(const std::vector<T>& values) {
    return values[pick(static_cast<std::uint32_t>(values.size()))];
  }

  void addCatalog();
  ViewTag createView();
  // A tag of a live element, now and then one that names nothing.
  ViewTag anyTag();
  std::shared_ptr<RCTVideo> anyView();
  Value anyValue();
  Value sourceValue();
  void setSomeProperty();
  void sendSomeCommand();
  void injectSomething();
  void advanceClock();
  void remember(const std::shared_ptr<RCTVideo>& view);
  // The element leaves the screen for good.
  void removeView(ViewTag tag);
  std::optional<std::string> checkStep();
  std::optional<std::string> checkRoundEnd();

  Chooser choose_;
  TestLoop loop_;
  TemporaryHome home_;
  std::shared_ptr<SimulatedEngine> engine_;
  std::shared_ptr<TestRuntime> runtime_;
  std::vector<ViewTag> tags_;
  // The elements the script let go: none of them may send another event.
  std::set<ViewTag> removedTags_;
  // Events recorded but not yet checked against removedTags_.
  std::vector<TestRuntime::Event> unchecked_;
  std::vector<std::weak_ptr<RCTVideo>> views_;
  // The players and items the views used during the round, kept alive so that what stays
  // attached to them can be seen after the views are gone; the layers and controllers
  // (which observe their player themselves) must go with their views.
  std::vector<std::shared_ptr<AVPlayer>> players_;
  std::vector<std::shared_ptr<AVPlayerItem>> items_;
  std::vector<std::weak_ptr<AVPlayerLayer>> layers_;
  std::vector<std::weak_ptr<AVPlayerViewController>> controllers_;
  std::size_t baselineRegistrations_ = 0;
  // Views other tests of the process left alive before the walk began.
  std::size_t baselineListed_ = 0;
  std::string lastAction_;
  bool trace_ = false;
};
