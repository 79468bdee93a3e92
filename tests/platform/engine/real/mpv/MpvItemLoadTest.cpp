#include "platform/engine/real/mpv/MpvItemLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AVFoundation/AVURLAsset.h"

namespace {

// A load of an item of its own whose core never starts: what the load asks of its playback
// is recorded, in order.
struct Loading : MpvItemLoad::Delegate {
  std::vector<std::string> asked;
  std::vector<NSErrorPtr> failures;
  int settled = 0;
  std::shared_ptr<AVPlayerItem> item;
  MpvCoreLink core;
  MpvAssetDescription description{
      [](const std::string&) { return MpvAssetDescription::StreamFacts{}; }, [](auto, auto, auto) {}};
  std::unique_ptr<MpvItemLoad> load;

  explicit Loading(const std::string& url = "file:///media/clip.mp4")
      : item(AVPlayerItem::playerItemWithAsset(
            AVURLAsset::URLAssetWithURL(*NSURL::URLWithString(url), {}))) {
    MpvItemLoad::CoreSource source;
    source.settled = [this] { ++settled; };
    load = std::make_unique<MpvItemLoad>(*this, item, RealEngineSettings{}, std::move(source), core,
                                         description);
  }

  std::unique_ptr<MpvHandle> makeItemCore() override { return nullptr; }
  void drain() override { asked.push_back("drain"); }
  void loadFailed(NSErrorPtr error) override {
    asked.push_back("failed");
    failures.push_back(error);
    load->fail();
  }
  bool coreStarted(const MpvSource&, std::string&, std::vector<std::string>&) override {
    asked.push_back("core started");
    return false;
  }
  void fileOpening() override { asked.push_back("file opening"); }
  void fileDescribed() override { asked.push_back("file described"); }
  void itemLoaded() override { asked.push_back("loaded"); }
};

NSErrorPtr errorNamed(const std::string& description) {
  return NSError::make("AVFoundationErrorDomain", -11800, description, "");
}

// The item is loaded once both the asset and mpv's file are, in either order, and only
// then; the source is the loaded asset's.
TEST(MpvItemLoadTest, TheItemIsLoadedOnceBothTheAssetAndMpvsFileAre) {
  for (bool assetFirst : {true, false}) {
    SCOPED_TRACE(assetFirst ? "asset first" : "file first");
    Loading l;
    if (assetFirst) l.load->assetDidLoad(nullptr);
    if (!assetFirst) l.load->fileLoaded();
    EXPECT_TRUE(l.asked.empty());
    EXPECT_FALSE(l.load->loadedBoth());
    if (assetFirst) l.load->fileLoaded();
    if (!assetFirst) l.load->assetDidLoad(nullptr);
    EXPECT_EQ(l.asked, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(l.load->loadedBoth());
    ASSERT_TRUE(l.load->source());
    EXPECT_EQ(l.load->source()->location(), "/media/clip.mp4");
    EXPECT_TRUE(l.load->plainLocalFile());
  }
}

// mpv's failure to open the file before the asset has loaded is held: the asset's load
// decides the item's error (its own failure, else mpv's). Once the asset has loaded, or the
// item has failed, mpv's failure is not held.
TEST(MpvItemLoadTest, AnOpenFailureBeforeTheAssetLoadedWaitsForTheAssetsAnswer) {
  struct Case {
    const char* name;
    bool openFailed;
    bool assetFailed;
    std::string expected;  // the item's error; empty: none
  };
  const std::vector<Case> cases = {
      {"mpv failed, the asset loaded", true, false, "mpv's"},
      {"both failed", true, true, "the asset's"},
      {"the asset failed", false, true, "the asset's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loading l;
    if (c.openFailed) {
      EXPECT_TRUE(l.load->openFailed(errorNamed("mpv's")));
    }
    EXPECT_TRUE(l.asked.empty());
    l.load->fileLoaded();
    l.load->assetDidLoad(c.assetFailed ? errorNamed("the asset's") : nullptr);
    EXPECT_EQ(l.asked, std::vector<std::string>{"failed"});
    ASSERT_EQ(l.failures.size(), 1U);
    EXPECT_EQ(l.failures[0]->localizedDescription, c.expected);
    EXPECT_FALSE(l.load->assetIsLoaded());
    EXPECT_FALSE(l.load->openFailed(errorNamed("later")));
  }
  Loading loaded;
  loaded.load->assetDidLoad(nullptr);
  EXPECT_FALSE(loaded.load->openFailed(errorNamed("mpv's")));
}

// A loaded asset whose source cannot be played fails the item with the source's problem.
TEST(MpvItemLoadTest, ALoadedAssetWithoutAPlayableSourceFailsTheItem) {
  Loading l("ftp://a.test/clip.mp4");
  l.load->fileLoaded();
  l.load->assetDidLoad(nullptr);
  EXPECT_EQ(l.asked, std::vector<std::string>{"failed"});
  ASSERT_EQ(l.failures.size(), 1U);
  EXPECT_EQ(l.failures[0]->code, -1002);
  EXPECT_FALSE(l.load->source());
}

// The item becomes ready once, when nothing waits, and a stream without a known duration
// only once mpv has restarted it; a failed item never does. What waits is asked only of an
// item that could become ready.
TEST(MpvItemLoadTest, TheItemBecomesReadyOnceWhenNothingWaits) {
  struct Case {
    const char* name;
    CMTime duration;
    bool restarted;
    bool waits;
    bool failed;
    bool ready;
    int asked;
  };
  const CMTime seconds = CMTimeMake(10, 1);
  const std::vector<Case> cases = {
      {"a file", seconds, false, false, false, true, 1},
      {"a file, renditions waiting", seconds, false, true, false, false, 1},
      {"a live stream not started", kCMTimeIndefinite, false, false, false, false, 1},
      {"a live stream started", kCMTimeIndefinite, true, false, false, true, 1},
      {"an unknown duration, started", kCMTimeInvalid, true, false, false, true, 1},
      {"failed", seconds, true, false, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loading l;
    if (c.restarted) l.load->restarted();
    if (c.failed) {
      EXPECT_TRUE(l.load->fail());
    }
    int asked = 0;
    const auto waits = [&] {
      ++asked;
      return c.waits;
    };
    EXPECT_EQ(l.load->becomeReady(c.duration, waits), c.ready);
    EXPECT_EQ(l.load->ready(), c.ready);
    EXPECT_EQ(asked, c.asked);
    if (c.ready) {
      EXPECT_FALSE(l.load->becomeReady(c.duration, waits));
      EXPECT_EQ(asked, c.asked);
    }
  }
}

// The engine hears once that the item settled; an item fails once.
TEST(MpvItemLoadTest, TheEngineHearsOnceThatTheItemSettled) {
  Loading l;
  EXPECT_TRUE(l.load->fail());
  EXPECT_FALSE(l.load->fail());
  EXPECT_TRUE(l.load->failed());
  l.load->settle();
  l.load->settle();
  EXPECT_EQ(l.settled, 1);
}

}  // namespace
