#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ios/Video/Features/KavriManager.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/core/NotificationCenter.h"
#include "runtime/JscEngine.h"
#include "runtime/ScriptAppDelegate.h"
#include "tests/support/SimEngineFixture.h"
#include "tests/support/TemporaryHome.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMovie = "https://media.example.com/movie.mp4";

// A script application whose bundle is a file of the test's, run by the JavaScript engine
// with the console recorded; the end of a run is recorded too and ends nothing.
class ReloadingDelegate : public ScriptAppDelegate {
 public:
  std::filesystem::path bundlePath;
  std::vector<std::string> console;
  std::vector<int> finished;

  std::optional<NSURL> bundleURLForRuntime(ScriptRuntime&) override {
    return NSURL::fileURLWithPath(bundlePath.string());
  }

 protected:
  std::unique_ptr<ScriptEngine> makeScriptEngine() override {
    return std::make_unique<JscEngine>(
        [this](ConsoleLevel, const std::string& text) { console.push_back(text); },
        [this](int status) { finished.push_back(status); });
  }
};

class ScriptReloadTest : public SimEngineFixture {
 protected:
  ScriptReloadTest() {
    // Still playing when the next run starts (a second later); its end, due in the next
    // run's second, then finds nothing to do.
    engine->add(kMovie, SimMedia().duration(1.5).video(640, 360));
    UIApplication::sharedApplication().reset();
    setLogFunction([this](LogLevel, const char*, unsigned, const char*, const std::string& text) {
      log.push_back(text);
    });
    delegate->setModuleName("Test");
    delegate->bundlePath = home.path() + "/main.jsbundle";
  }
  ~ScriptReloadTest() override {
    if (delegate->runtime()) delegate->runtime()->removeAllViews();
    UIApplication::sharedApplication().reset();
    setLogFunction(nullptr);
  }

  // Run `run` of the bundle: two elements (one playing, with two listeners), an interval,
  // a key listener and a command whose answer comes later.
  void writeBundle(int run) {
    std::ofstream(delegate->bundlePath) << "const run = " << run << ";\n"
                                        << R"JS(
Kavri.registerApp("Test", (props, root) => {
  const video = Kavri.createElement("RCTVideo", root);
  Kavri.addListener(video, "onVideoLoad", () => console.log(`run ${run} loaded`));
  Kavri.addListener(video, "onVideoProgress", () => {});
  Kavri.setProperty(video, "src", { uri: "https://media.example.com/movie.mp4" });
  Kavri.createElement("RCTVideo", root);
  setInterval(() => console.log(`run ${run} tick`), 500);
  Kavri.addKeyListener((button) => console.log(`run ${run} key ${button}`));
  Kavri.VideoManager.getCurrentPosition(video).catch(() => {});
});
)JS";
  }

  // The console lines since `from` that no run but `run` printed.
  std::vector<std::string> strayLines(std::size_t from, int run) const {
    std::vector<std::string> stray;
    const std::string own = "run " + std::to_string(run) + " ";
    for (std::size_t i = from; i < delegate->console.size(); ++i) {
      if (!delegate->console[i].starts_with(own)) stray.push_back(delegate->console[i]);
    }
    return stray;
  }
  bool printed(std::size_t from, const std::string& line) const {
    return std::find(delegate->console.begin() + static_cast<std::ptrdiff_t>(from),
                     delegate->console.end(), line) != delegate->console.end();
  }

  TemporaryHome home;
  std::vector<std::string> log;
  std::shared_ptr<ReloadingDelegate> delegate = std::make_shared<ReloadingDelegate>();
};

}  // namespace

TEST_F(ScriptReloadTest, EachReloadStartsAFreshRunAndLeavesNothingOfTheOldOne) {
  writeBundle(1);
  auto& application = UIApplication::sharedApplication();
  ASSERT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(application, {}));
  loop.advance(1s);
  ASSERT_TRUE(printed(0, "run 1 loaded"));
  auto runtime = delegate->runtime();
  auto root = delegate->window()->rootViewController()->view();

  // What one run holds, measured once the third run has settled (from then on, what is
  // pending of the runs before is the same each time: the last run's timers, which do
  // nothing once they fire).
  std::size_t registrations = 0;
  int activities = 0;
  std::size_t pendingJobs = 0;
  constexpr int kRuns = 100;
  for (int run = 2; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    writeBundle(run);
    const std::size_t from = delegate->console.size();
    delegate->reloadBundle();
    loop.advance(1s);
    application.sendPress(UIPressType::Select);

    EXPECT_TRUE(printed(from, "run " + std::to_string(run) + " loaded"));
    EXPECT_TRUE(printed(from, "run " + std::to_string(run) + " tick"));
    EXPECT_EQ(std::count(delegate->console.begin() + static_cast<std::ptrdiff_t>(from),
                         delegate->console.end(), "run " + std::to_string(run) + " key select"),
              1);
    EXPECT_EQ(strayLines(from, run), std::vector<std::string>{});
    EXPECT_EQ(runtime->viewCount(), 2u);
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(KavriManager::shared().instanceList().size(), 2u);
    EXPECT_EQ(JscEngine::liveCount(), 1u);
    if (run == 3) {
      registrations = NotificationCenter::defaultCenter().registrationCount();
      activities = UIApplicationActivity::activeCount();
      pendingJobs = loop.pendingJobs();
    } else if (run > 3) {
      EXPECT_EQ(NotificationCenter::defaultCenter().registrationCount(), registrations);
      EXPECT_EQ(UIApplicationActivity::activeCount(), activities);
      EXPECT_EQ(loop.pendingJobs(), pendingJobs);
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(delegate->finished, std::vector<int>{});
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Reloading the script bundle (2 elements of the last run removed)"),
            log.end());
}

TEST_F(ScriptReloadTest, AnErrorInTheNewBundleIsPrintedAndTheNextOneRunsAgain) {
  writeBundle(1);
  auto& application = UIApplication::sharedApplication();
  ASSERT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(application, {}));
  loop.advance(1s);

  std::ofstream(delegate->bundlePath) << "Kavri.registerApp(\"Test\", () => {\n  let x = ;\n});\n";
  std::size_t from = delegate->console.size();
  delegate->reloadBundle();
  loop.advance(1s);
  ASSERT_LT(from, delegate->console.size());
  EXPECT_TRUE(delegate->console[from].starts_with("Uncaught SyntaxError: "))
      << delegate->console[from];
  EXPECT_EQ(delegate->console.size(), from + 1);  // the first run's interval is gone
  EXPECT_EQ(delegate->runtime()->viewCount(), 0u);
  EXPECT_EQ(delegate->finished, std::vector<int>{1});

  writeBundle(3);
  from = delegate->console.size();
  delegate->reloadBundle();
  loop.advance(1s);
  EXPECT_TRUE(printed(from, "run 3 loaded"));
  EXPECT_EQ(strayLines(from, 3), std::vector<std::string>{});
  EXPECT_EQ(delegate->runtime()->viewCount(), 2u);
}
