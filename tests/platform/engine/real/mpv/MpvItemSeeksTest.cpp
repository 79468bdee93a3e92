#include "platform/engine/real/mpv/MpvItemSeeks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemNotifications.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/TestLoop.h"

namespace {

// The seeks of an item of its own whose core never starts, on the test loop: the seeks'
// completions, the item's ends and its failures are recorded.
struct Seeking : MpvItemLoad::Delegate, MpvItemSeeks::Delegate {
  TestLoop loop;
  std::shared_ptr<AVPlayerItem> item = AVPlayerItem::playerItemWithAsset(
      AVURLAsset::URLAssetWithURL(*NSURL::URLWithString("file:///media/clip.mp4"), {}));
  MpvCoreLink core;
  MpvAssetDescription description{
      [](const std::string&) { return MpvAssetDescription::StreamFacts{}; }, [](auto, auto, auto) {}};
  MpvItemLoad load{*this, item, RealEngineSettings{}, {}, core, description};
  MpvItemTimeline timeline;
  MpvNetworkFailureRule networkFailures;
  MpvItemSeeks seeks{*this, item, core, load, timeline, networkFailures};
  std::vector<bool> completions;
  std::vector<NSErrorPtr> failures;
  int ends = 0;

  Seeking() {
    NotificationCenter::defaultCenter().addObserver(
        this, AVPlayerItemDidPlayToEndTimeNotification, item, [this](const Notification&) { ++ends; });
  }
  ~Seeking() override { NotificationCenter::defaultCenter().removeObserver(this); }

  void begin(double target) {
    seeks.begin(target, kCMTimeZero, kCMTimeZero, [this](bool finished) {
      completions.push_back(finished);
    });
  }
  void ready() { ASSERT_TRUE(load.becomeReady(CMTimeMake(10, 1), [] { return false; })); }

  // MpvItemLoad::Delegate
  std::unique_ptr<MpvHandle> makeItemCore() override { return nullptr; }
  void drain() override {}
  void loadFailed(NSErrorPtr) override {}
  bool coreStarted(const MpvSource&, std::string&, std::vector<std::string>&) override {
    return false;
  }
  void fileOpening() override {}
  void fileDescribed() override {}
  void itemLoaded() override {}
  // MpvItemSeeks::Delegate
  float rate() const override { return 1; }
  bool backward() const override { return false; }
  void applyRate() override {}
  void endFailed(NSErrorPtr error) override {
    failures.push_back(error);
    load.fail();
  }
};

// A seek cancelled, refused by mpv, or pending as the playback goes completes unfinished,
// once, on a later main-queue job; one mpv took stays pending. A reply to another command
// changes nothing.
TEST(MpvItemSeeksTest, ASeekThatDoesNotLandCompletesUnfinishedOnALaterJob) {
  struct Case {
    const char* name;
    void (*act)(MpvItemSeeks&);
    std::vector<bool> completions;
  };
  const std::vector<Case> cases = {
      {"cancelled", [](MpvItemSeeks& s) { s.cancel(); }, {false}},
      {"refused", [](MpvItemSeeks& s) { s.replied(1, -1); }, {false}},
      {"the playback goes", [](MpvItemSeeks& s) { s.leave(); }, {false}},
      {"taken", [](MpvItemSeeks& s) { s.replied(1, 0); }, {}},
      {"another command's reply",
       [](MpvItemSeeks& s) { s.replied(MpvItemSeeks::kRenditionsRefreshed, -1); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seeking s;
    s.begin(4);
    c.act(s.seeks);
    EXPECT_TRUE(s.completions.empty());
    s.loop.runUntilIdle();
    EXPECT_EQ(s.completions, c.completions);
    EXPECT_EQ(s.seeks.pending(), c.completions.empty());
    s.seeks.cancel();
    s.loop.runUntilIdle();
    EXPECT_EQ(s.completions.size(), 1U);
  }
}

// While a seek is pending the item is at its target, and mpv is not asked; otherwise it is
// where mpv tells, else where it was last (mpv's last position, or a seek's target).
TEST(MpvItemSeeksTest, TheItemIsAtAPendingSeeksTargetElseWhereMpvOrItWasLast) {
  Seeking s;
  struct Step {
    const char* name;
    std::optional<double> begin;  // a seek begun to there
    bool cancel;
    std::optional<double> mpv;  // what mpv tells
    double position;
    bool asked;
  };
  const std::vector<Step> steps = {
      {"at the start, mpv silent", {}, false, {}, 0, true},
      {"mpv tells", {}, false, 2.5, 2.5, true},
      {"mpv silent again", {}, false, {}, 2.5, true},
      {"a seek pending", 4, false, 7, 4, false},
      {"the seek cancelled, mpv silent", {}, true, {}, 4, true},
      {"mpv tells again", {}, false, 4.25, 4.25, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.begin) s.begin(*step.begin);
    if (step.cancel) s.seeks.cancel();
    bool asked = false;
    EXPECT_EQ(s.seeks.position([&] {
      asked = true;
      return step.mpv;
    }),
              step.position);
    EXPECT_EQ(asked, step.asked);
  }
}

// At mpv's end, a ready item ends once; with a network failure held, it fails with that
// failure instead of ending. An item not ready yet neither ends nor fails.
TEST(MpvItemSeeksTest, AtMpvsEndTheItemEndsOnceOrFailsWithTheHeldNetworkFailure) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "a failure held" : "no failure");
    Seeking s;
    const auto failure = NSError::make("NSURLErrorDomain", -1004, "Could not connect");
    if (held) {
      EXPECT_EQ(s.networkFailures.failed(failure, true, false, false), nullptr);
    }
    s.seeks.fileEnded();
    s.seeks.reportEndIfReached();
    EXPECT_EQ(s.ends, 0);
    EXPECT_TRUE(s.failures.empty());
    s.ready();
    s.seeks.reportEndIfReached();
    s.seeks.reportEndIfReached();
    EXPECT_EQ(s.ends, held ? 0 : 1);
    EXPECT_EQ(s.failures, held ? std::vector<NSErrorPtr>{failure} : std::vector<NSErrorPtr>{});
  }
}

}  // namespace
