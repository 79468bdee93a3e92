/*
 * Checks an engine that takes calls from the start but opens the module with the real engine when
 * something first needs it. FakeModule plays that module: opening it either returns a refusal or
 * registers a factory in MediaEngineRegistry, from which the deferred engine then gets the
 * simulated one. The two counters show that opening and making happen once, whether a background
 * job or a direct call gets there first. The current engine and the HTTP loader are shared by the
 * whole process, so the fixture resets them around the tests.
 */
#include "platform/AVFoundation/DeferredMediaEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/AVFoundation/AVPlayer.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSURLCatalogLoader.h"
#include "platform/Foundation/NSURLSession.h"
#include "platform/core/TestLoop.h"
#include "platform/engine/sim/SimulatedEngine.h"
#include "tests/support/TestRuntime.h"

namespace {

using namespace std::chrono_literals;

const char* const kClip = "https://media.example/deferred.mp4";

// A module that, once opened, registers a simulated engine with the clip under `name`.
struct FakeModule {
  std::string name;
  // When set, opening returns this text as the reason and registers no engine.
  std::optional<std::string> refusal;
  std::shared_ptr<SimulatedEngine> engine = std::make_shared<SimulatedEngine>();
  std::shared_ptr<NSURLLoader> httpLoader;  // installed by the engine when it is made
  int opened = 0;
  int made = 0;

  explicit FakeModule(std::string moduleName) : name(std::move(moduleName)) {
    engine->add(kClip, SimMedia().duration(60).video(640, 360).audio("en"));
  }

  // The callbacks hold pointers to this module and to the failures list, so both must outlive the
  // use of the deferred engine. A null list drops the reports.
  std::shared_ptr<DeferredMediaEngine> install(std::vector<std::string>* failures = nullptr) {
    return DeferredMediaEngine::install(
        name, {},
        [this]() -> std::optional<std::string> {
          // Counted before the refusal is looked at, so refused attempts count as well.
          ++opened;
          if (refusal) return refusal;
          // The factory captures this module, so each test that installs one uses a name of its
          // own.
          MediaEngineRegistry::add(name, [this](const MediaEngineOptions&) {
            ++made;
            // Installed while the engine is being made, so a request has to wait for the engine to
            // find this loader.
            if (httpLoader) NSURLSession::setHTTPLoader(httpLoader);
            return engine;
          });
          return std::nullopt;
        },
        [failures](const std::string& problem) {
          if (failures) failures->push_back(problem);
        });
  }
};

class DeferredMediaEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { NSURLSession::setHTTPLoader(nullptr); }
  void TearDown() override {
    MediaEngine::setCurrent(nullptr);
    NSURLSession::setHTTPLoader(nullptr);
  }

  TestLoop loop;
};

// What a script that plays the clip at once hears in its first two seconds.
std::vector<TestRuntime::Event> playTheClipAtOnce(TestLoop& loop,
                                                  const std::function<void()>& afterSource) {
  auto runtime = TestRuntime::make();
  const ViewTag tag = runtime->createView();
  runtime->listenToAll(tag);
  runtime->setProperty(tag, "src", Value{{"uri", kClip}, {"isNetwork", true}});
  // Runs straight after the source is set and before the loop moves, which lets a caller check
  // what setProperty did by itself.
  afterSource();
  loop.advance(2s);
  // Taken before the view is removed, so events from the teardown cannot enter the comparison.
  auto events = runtime->takeEvents();
  runtime->removeView(tag);
  loop.runUntilIdle();
  return events;
}

TEST_F(DeferredMediaEngineTest, AScriptThatPlaysAtOnceHearsWhatItHearsFromTheEngineMadeAtStart) {
  FakeModule atStart("deferred-test-at-start");
  MediaEngine::setCurrent(atStart.engine);
  const auto expected = playTheClipAtOnce(loop, [] {});
  // Clears the engine of the reference run, so the second run depends on the deferred one alone.
  MediaEngine::setCurrent(nullptr);

  FakeModule module("deferred-test-plays");
  auto deferred = module.install();
  loop.advance(5s);
  EXPECT_FALSE(deferred->loadingStarted()) << "nothing needed the engine yet";
  const auto heard = playTheClipAtOnce(loop, [&] {
    EXPECT_EQ(module.opened, 0) << "the module opens in the background, not in setProperty";
  });
  EXPECT_TRUE(deferred->loadingStarted());
  EXPECT_EQ(module.opened, 1);
  EXPECT_EQ(module.made, 1);
  EXPECT_EQ(deferred->engine(), module.engine);

  // These two checks keep the final comparison from passing on two lists that are equal because
  // neither run loaded the clip.
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                         [](const auto& event) { return event.name == "onVideoLoad"; }),
            expected.end());
  EXPECT_EQ(heard, expected);
}

TEST_F(DeferredMediaEngineTest, AnItemThatNeedsItsPlaybackBeforeTheModuleIsOpenOpensItThere) {
  FakeModule module("deferred-test-item");
  auto deferred = module.install();
  auto item = AVPlayerItem::playerItemWithURL(NSURL::URLWithString(kClip).value());
  auto player = AVPlayer::playerWithPlayerItem(item);  // the item asks for its playback now
  EXPECT_EQ(module.opened, 1);
  EXPECT_EQ(deferred->engine(), module.engine);

  loop.advance(1s);  // the background job finds the module opened and does not open it again
  EXPECT_EQ(module.opened, 1);
  EXPECT_EQ(module.made, 1);
  EXPECT_EQ(item->status.get(), AVPlayerItemStatusReadyToPlay);
}

TEST_F(DeferredMediaEngineTest, ARefusedModuleFailsEveryCallWithItsReasonAndIsReportedOnce) {
  FakeModule module("deferred-test-refused");
  module.refusal = "the module cannot be loaded: a reason";
  std::vector<std::string> failures;
  auto deferred = module.install(&failures);

  std::vector<NSErrorPtr> errors;
  auto probe = [&] {
    auto asset = AVURLAsset::URLAssetWithURL(NSURL::URLWithString(kClip).value());
    deferred->probe(asset, [&](AVAssetContents, NSErrorPtr error) { errors.push_back(error); });
  };
  // The first probe meets the refusal while the module is being opened, the second after it is
  // known. Both must get the reason, though the module is opened once and the failure reported
  // once.
  probe();
  loop.runUntilIdle();
  probe();
  loop.runUntilIdle();
  auto item = AVPlayerItem::playerItemWithURL(NSURL::URLWithString(kClip).value());
  // Even with no engine the item gets a playback object, so callers need no null check for a
  // refused module.
  EXPECT_NE(deferred->createPlayback(item), nullptr);

  EXPECT_EQ(failures, std::vector<std::string>{"the module cannot be loaded: a reason"});
  ASSERT_EQ(errors.size(), 2U);
  for (const auto& error : errors) {
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedFailureReason, "the module cannot be loaded: a reason");
  }
  EXPECT_EQ(deferred->engine(), nullptr);
  EXPECT_EQ(module.opened, 1);
}

TEST_F(DeferredMediaEngineTest,
       AnHttpRequestBeforeTheEngineIsMadeReachesTheLoaderTheEngineInstalls) {
  FakeModule module("deferred-test-http");
  auto network = std::make_shared<NSURLCatalogLoader>();
  network->serve("https://art.example/poster.png", NSDataFromString("poster"));
  module.httpLoader = network;
  auto deferred = module.install();

  std::vector<std::pair<std::string, NSErrorPtr>> answers;
  // Both requests are made before the loop runs, so neither can find an engine or its loader yet.
  // They must reach the loader later, in the order they were made.
  for (const char* url : {"https://art.example/poster.png", "https://art.example/missing.png"}) {
    NSURLSession::sharedSession().dataTaskWithURL(
        NSURL::URLWithString(url).value(), [&](NSData data, NSErrorPtr error) {
          answers.emplace_back(std::string(data.begin(), data.end()), error);
        });
  }
  loop.runUntilIdle();

  EXPECT_EQ(module.made, 1);
  EXPECT_EQ(NSURLSession::httpLoader(), network);
  EXPECT_EQ(network->requests(), (std::vector<std::string>{"https://art.example/poster.png",
                                                           "https://art.example/missing.png"}));
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers[0].first, "poster");
  EXPECT_EQ(answers[0].second, nullptr);
  ASSERT_NE(answers[1].second, nullptr);
  // The catalog serves just the poster, so the second answer shows that the loader's own error
  // comes back through the wait.
  EXPECT_EQ(answers[1].second->code, NSURLErrorFileDoesNotExist);
}

}  // namespace
