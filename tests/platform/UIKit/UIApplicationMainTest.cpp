/*
 * Runs the application's main function inside the test process and compares the order of events,
 * written to a shared journal, with the expected one. Delegates are registered at file scope and
 * the application delegate is chosen by class name. The function returns once the main queue has
 * no work left and no activity counts. The scene delegate is named by no test, yet its connection
 * shows up in both successful launches.
 */
#include "platform/UIKit/UIApplicationMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Foundation/DiagnosticsCapture.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

namespace {

// The lines outlive each run, so a test that reads them must clear them before it launches.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

class JournalApplicationDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                const UIApplicationLaunchOptions&) override {
    journal().push_back("launched");
    for (const char* name :
         {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
          UIApplicationDidEnterBackgroundNotification}) {
      // The delegate itself is the observer key, which lets its destructor remove these
      // registrations together. Left in place, they would write into the journal of a later
      // launch.
      NotificationCenter::defaultCenter().addObserver(
          this, name, nullptr, [](const Notification& n) { journal().push_back(n.name); });
    }
    // Work queued at launch runs before the application ends.
    DispatchQueue::main().asyncAfter(std::chrono::milliseconds(5),
                                     [] { journal().push_back("later job"); });
    // Launching comes before activation, so the state read here is still inactive.
    journal().push_back(application.applicationState() == UIApplicationState::Inactive
                            ? "inactive"
                            : "not inactive");
    return true;
  }
  ~JournalApplicationDelegate() override {
    NotificationCenter::defaultCenter().removeObserver(this);
  }
};

class JournalSceneDelegate : public UIWindowSceneDelegate {
 public:
  void sceneWillConnectToSession(const std::shared_ptr<UIScene>& scene,
                                 const std::shared_ptr<UISceneSession>&,
                                 const UISceneConnectionOptions&) override {
    // The cast gives null for a scene of another kind, and the check below then stops before
    // reading its bounds.
    auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
    journal().push_back(windowScene && windowScene->coordinateSpace().bounds ==
                                           CGRectMake(0, 0, 1920, 1080)
                            ? "window scene connected"
                            : "other scene connected");
  }
};

// Launches with work in flight on another thread, as a player opening its media has: only
// an activity says the application is not done.
class WaitingApplicationDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                const UIApplicationLaunchOptions&) override {
    // The activity starts before the launch callback returns, so there is no gap in which the
    // application could look finished.
    activity().emplace();
    // While this block is on the other queue the main queue may be empty. It hops back to the main
    // queue to write the journal and end the activity.
    DispatchQueue::global().async([] {
      DispatchQueue::main().async([] {
        journal().push_back("work done");
        // Ending the activity comes last, since from then on the application is free to finish.
        activity().reset();
      });
    });
    return true;
  }
  // Made and ended on the main queue only.
  static std::optional<UIApplicationActivity>& activity() {
    // Static storage lets the queued blocks reach the activity without holding on to the delegate.
    static std::optional<UIApplicationActivity> held;
    return held;
  }
};

// Registration is what makes a class findable by the string given to UIApplicationMain.
UIKIT_REGISTER_APPLICATION_DELEGATE(JournalApplicationDelegate);
UIKIT_REGISTER_APPLICATION_DELEGATE(WaitingApplicationDelegate);
UIKIT_REGISTER_SCENE_DELEGATE(JournalSceneDelegate);

}  // namespace

TEST(UIApplicationMain, LaunchesConnectsActivatesAndEndsWhenNothingIsLeft) {
  journal().clear();
  char name[] = "app";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(UIApplicationMain(1, argv, std::nullopt, "JournalApplicationDelegate"), 0);
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"launched", "inactive", "window scene connected",
                                      UIApplicationDidBecomeActiveNotification, "later job",
                                      UIApplicationWillResignActiveNotification,
                                      UIApplicationDidEnterBackgroundNotification}));
  // The application lets go of its delegate by the time the call returns.
  EXPECT_EQ(UIApplication::sharedApplication().delegate(), nullptr);
}

TEST(UIApplicationMain, AnActivityKeepsTheApplicationRunningUntilItEnds) {
  journal().clear();
  char name[] = "app";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(UIApplicationMain(1, argv, std::nullopt, "WaitingApplicationDelegate"), 0);
  // No activation lines appear: this delegate adds no observers, and the journal delegate's were
  // removed with it.
  EXPECT_EQ(journal(), (std::vector<std::string>{"window scene connected", "work done"}));
  EXPECT_EQ(UIApplicationActivity::activeCount(), 0);
}

TEST(UIApplicationMain, UnknownDelegateClassFailsWithAMessage) {
  DiagnosticsCapture capture;
  char name[] = "app";
  char* argv[] = {name, nullptr};
  // An unregistered name ends the call with status 1 and one line in the system log that names the
  // class.
  EXPECT_EQ(UIApplicationMain(1, argv, std::nullopt, "NoSuchDelegate"), 1);
  EXPECT_EQ(capture.systemLog(),
            std::vector<std::string>{"UIApplicationMain: no application delegate class named "
                                     "NoSuchDelegate"});
}
