/*
 * Runs an application from launch to exit: it picks a real-clock or virtual-clock loop, queues the
 * launch job on the main queue, drives the loop until the work runs out or an end is requested,
 * then tears down and gives back a status. Delegate makers, the display and the clock choice are
 * process-wide settings made beforehand and read during a run. A closed window, a signal and a
 * direct request all meet in UIApplicationTerminate, which records one status and wakes the real
 * loop. The teardown order matters, because other threads can reach locals of the running call.
 */
#include "platform/UIKit/UIApplicationMain.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Foundation/Diagnostics.h"
#include "platform/MediaPlayer/DesktopMediaControls.h"
#include "platform/UIKit/CARenderServer.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/ApplicationRunLoop.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/TestLoop.h"

namespace {

// A function-local static exists by the first registration, even when that comes from a static
// initializer in another source file. Registering a name again replaces its maker.
std::map<std::string, std::function<std::shared_ptr<UIApplicationDelegate>()>>& delegateClasses() {
  static std::map<std::string, std::function<std::shared_ptr<UIApplicationDelegate>()>> classes;
  return classes;
}

std::map<std::string, std::function<std::shared_ptr<UISceneDelegate>()>>& sceneDelegateClasses() {
  static std::map<std::string, std::function<std::shared_ptr<UISceneDelegate>()>> classes;
  return classes;
}

// Turns SIGINT and SIGTERM into a stop of the loop. The signals are blocked in every
// thread (the loop's workers inherit the mask) and taken by one waiting thread, so the
// stop runs as ordinary code, not inside a signal handler.
class TerminationSignals {
 public:
  // Blocking starts here, before watch(), so a signal that arrives in between stays pending until
  // the waiting thread takes it.
  TerminationSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  // `stop` runs on the waiting thread once a signal arrives, with the signal's number.
  void watch(std::function<void(int)> stop) {
    waiter_ = std::thread([this, stop = std::move(stop)] {
      int signal = 0;
      sigwait(&set_, &signal);
      if (!finished_) stop(signal);
    });
  }
  ~TerminationSignals() {
    stopWatching();
    restoreMask();
  }
  // Ends the waiting thread. finished_ is set before the SIGTERM that wakes sigwait, so this
  // wake-up does not call stop. After the join the thread is no longer joinable, so the
  // destructor's repeated call does nothing.
  void stopWatching() {
    if (waiter_.joinable()) {
      finished_ = true;
      pthread_kill(waiter_.native_handle(), SIGTERM);
      waiter_.join();
    }
  }
  void restoreMask() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t set_;
  sigset_t previous_;
  std::atomic<bool> finished_ = false;
  std::thread waiter_;
};

// What UIApplicationTerminate asked for, and the real-clock loop it must wake.
std::atomic<bool> terminateRequested = false;
// Written before terminateRequested is set, so code that sees the flag also sees the status that
// belongs to it.
std::atomic<int> terminateStatus = 0;
std::atomic<bool> virtualClockChosen = false;
std::shared_ptr<UIScreenDisplay>& chosenDisplay() {
  static std::shared_ptr<UIScreenDisplay> display;
  return display;
}
// Guards runningLoop, which points into the frame of UIApplicationMain and is null outside a
// real-clock run. UIApplicationTerminate holds it across stop(), so the loop cannot be destroyed
// meanwhile.
std::mutex runningLoopMutex;
ApplicationRunLoop* runningLoop = nullptr;

// Runs the virtual-clock loop: everything due now, then a jump to the next timer, until
// nothing is left, the application is terminated or the process is interrupted.
void runVirtualLoop(TestLoop& loop, const std::atomic<bool>& interrupted) {
  for (;;) {
    loop.runUntilIdle();
    // No stop() reaches this loop, so a request takes effect here, once the jobs already due have
    // run.
    if (terminateRequested || interrupted) return;
    const auto next = loop.nextJobTime();
    if (!next) return;
    // With the clock at 2 s and the next timer at 5 s, this advances by 3 s without waiting.
    loop.advance(*next - loop.now());
  }
}

void post(const char* name) {
  NotificationCenter::defaultCenter().post(name, UIApplication::sharedApplicationPtr());
}

// What a person does with the display's window, in the application's terms.
UIScreenDisplay::Events displayEvents() {
  UIScreenDisplay::Events events;
  events.pressed = [](UIPressType type) { UIApplication::sharedApplication().sendPress(type); };
  events.repeated = [](UIPressType type, int repeatCount) {
    UIApplication::sharedApplication().sendPress(type, repeatCount);
  };
  events.released = [](UIPressType type, int repeatCount) {
    UIApplication::sharedApplication().sendRelease(type, repeatCount);
  };
  events.focusChanged = [](bool focused) {
    auto& application = UIApplication::sharedApplication();
    const auto state = application.applicationState();
    // Focus moves the state only between Active and Inactive; a focus change while in the
    // background is ignored, and leaving the background is left to visibilityChanged.
    if (!focused && state == UIApplicationState::Active) {
      application.transitionToState(UIApplicationState::Inactive);
    } else if (focused && state == UIApplicationState::Inactive) {
      application.transitionToState(UIApplicationState::Active);
    }
  };
  events.visibilityChanged = [](bool shown) {
    auto& application = UIApplication::sharedApplication();
    // Hiding an active application passes through Inactive, so observers hear WillResignActive and
    // then DidEnterBackground. Being shown matters only in the background, so a repeated report
    // changes nothing.
    if (!shown) {
      application.transitionToState(UIApplicationState::Background);
    } else if (application.applicationState() == UIApplicationState::Background) {
      application.transitionToState(UIApplicationState::Active);
    }
  };
  events.closed = [] { UIApplicationTerminate(0); };
  events.resized = [](CGSize size) {
    const CGRect bounds{CGPointZero, size};
    UIScreen::mainScreen().setBounds(bounds);
    if (auto window = UIApplication::sharedApplication().keyWindowOfConnectedScenes()) {
      window->setFrame(bounds);
    }
  };
  return events;
}

// Renders the key window into the display, after laying it out.
void renderKeyWindow(UIScreenDisplay& display) {
  auto window = UIApplication::sharedApplication().keyWindowOfConnectedScenes();
  if (!window) return;
  window->layoutIfNeeded();
  display.render(*window->layer());
}

}  // namespace

void UIKitRegisterApplicationDelegateClass(
    const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()> make) {
  delegateClasses()[name] = std::move(make);
}

void UIKitRegisterSceneDelegateClass(const std::string& name,
                                     std::function<std::shared_ptr<UISceneDelegate>()> make) {
  sceneDelegateClasses()[name] = std::move(make);
}

int UIApplicationMain(int /*argc*/, char* /*argv*/[],
                      const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName) {
  if (principalClassName) {
    NSLog("UIApplicationMain: no application class named " + *principalClassName);
    return 1;
  }
  auto found = delegateClasses().find(delegateClassName);
  if (found == delegateClasses().end()) {
    NSLog("UIApplicationMain: no application delegate class named " + delegateClassName);
    return 1;
  }

  // Clears the request of an earlier run, which would otherwise end this one at once.
  terminateRequested = false;
  terminateStatus = 0;
  // Made before either loop, so that threads the loop starts already have the signals blocked.
  TerminationSignals signals;
  std::optional<ApplicationRunLoop> realLoop;
  std::optional<TestLoop> virtualLoop;
  std::atomic<bool> interrupted = false;
  if (virtualClockChosen) {
    virtualLoop.emplace();
  } else {
    realLoop.emplace();
    // Only the real loop is published, since it can be asleep and need stop() to wake it; the
    // virtual loop polls the flags instead.
    std::lock_guard lock(runningLoopMutex);
    runningLoop = &*realLoop;
  }
  // The status follows the shell convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  signals.watch([&interrupted](int signal) {
    interrupted = true;
    UIApplicationTerminate(128 + signal);
  });
  // A virtual-clock run ignores the chosen display. Otherwise the screen takes its size now,
  // because the launch job makes the scene from the screen's bounds.
  auto display = virtualLoop ? nullptr : chosenDisplay();
  if (display) UIScreen::mainScreen().setBounds(CGRect{CGPointZero, display->size()});

  // The desktop's media controls follow remote-control reception; only on the real clock,
  // whose loop takes the bus's reports from another thread.
  auto desktopMediaControls = realLoop ? DesktopMediaControls::startForApplication() : nullptr;
  // Input can still come, and so the application keeps running: from the window while it
  // is shown, from the desktop's controls while they are the application's on the bus.
  std::unique_ptr<UIApplicationActivity> windowInput;
  // Declared after desktopMediaControls, so it is destroyed first and its condition cannot look at
  // a pointer that is gone.
  UIApplicationActivity desktopInput(
      [&desktopMediaControls] { return desktopMediaControls && desktopMediaControls->ownsName(); });

  auto& application = UIApplication::sharedApplication();
  application.setDelegate(found->second());
  bool launched = false;
  // Capturing the locals by reference works because the loop that runs this job is driven from
  // this same call. If the loop ends before the job runs, launched stays false.
  DispatchQueue::main().async([&] {
    launched = application.delegate()->applicationDidFinishLaunchingWithOptions(application, {});
    if (!launched) return;
    auto scene = std::make_shared<UIWindowScene>(UIScreen::mainScreen().bounds());
    // A scene delegate is attached only when exactly one class is registered; with none or several
    // the scene connects without one.
    if (sceneDelegateClasses().size() == 1)
      scene->setDelegate(sceneDelegateClasses().begin()->second());
    application.connectScene(scene);
    // setApplicationState posts nothing, so the notification is posted by hand once the new state
    // is in force.
    application.setApplicationState(UIApplicationState::Active);
    post(UIApplicationDidBecomeActiveNotification);
    if (display) {
      // The render callback holds the display weakly, so it does not prolong the display's life
      // and does nothing once the display is gone.
      std::weak_ptr<UIScreenDisplay> weakDisplay = display;
      CARenderServer::install([weakDisplay] {
        if (auto shown = weakDisplay.lock()) renderKeyWindow(*shown);
      });
      // Events start only after the scene is connected and the application active, so early input
      // finds both in place.
      display->start(displayEvents());
      windowInput = std::make_unique<UIApplicationActivity>();
      CARenderServer::setNeedsRender();
    }
  });
  if (virtualLoop) {
    runVirtualLoop(*virtualLoop, interrupted);
  } else {
    constexpr auto kLongestRun = std::chrono::hours(24 * 365);
    realLoop->runUntil(
        [&] {
          // An empty queue alone does not end the run: a shown window or owned media controls may
          // still bring input.
          return terminateRequested ||
                 (!realLoop->hasPendingJobs() && !UIApplicationActivity::anyActive());
        },
        kLongestRun);
  }
  // Joins the waiting thread while interrupted is still alive. runningLoopMutex must not be held
  // here, as that thread may be waiting for it in UIApplicationTerminate.
  signals.stopWatching();

  if (display) CARenderServer::install({});
  if (launched) {
    // Skipped after a failed launch. From Active this goes through Inactive; if the window is
    // already hidden, the state is Background and no state notification is posted again.
    application.transitionToState(UIApplicationState::Background);
    application.delegate()->applicationWillTerminate(application);
    post(UIApplicationWillTerminateNotification);
  }
  if (display) display->stop();
  windowInput.reset();
  application.reset();
  {
    // From here a late UIApplicationTerminate finds no loop, so it cannot touch realLoop once this
    // call returns.
    std::lock_guard lock(runningLoopMutex);
    runningLoop = nullptr;
  }
  // A requested status wins over the launch result, even when launching failed.
  if (terminateRequested) return terminateStatus;
  return launched ? 0 : 1;
}

void UIApplicationTerminate(int status) {
  std::lock_guard lock(runningLoopMutex);
  // Only the first request sets the status: closing the window (0) and then SIGTERM (143) still
  // returns 0.
  if (!terminateRequested) {
    terminateStatus = status;
    terminateRequested = true;
  }
  if (runningLoop) runningLoop->stop();
}

void UIApplicationSetScreenDisplay(std::shared_ptr<UIScreenDisplay> display) {
  chosenDisplay() = std::move(display);
}

void UIApplicationSetVirtualClock(bool virtualClock) {
  virtualClockChosen = virtualClock;
}
