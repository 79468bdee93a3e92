#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/UIKit/CARenderServer.h"
#include "platform/UIKit/UIApplication.h"
#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/UIKit/UIApplicationMain.h"
#include "platform/UIKit/UIScreen.h"
#include "platform/UIKit/UIViewController.h"
#include "platform/UIKit/UIWindow.h"
#include "platform/UIKit/UIWindowScene.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"

// A person at the application's window, played by the test: the display reports what the
// script of each case does, on the main queue, as a window system would.
namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

class FakeDisplay : public UIScreenDisplay {
 public:
  CGSize size() const override { return CGSize{640, 360}; }
  void start(Events events) override {
    events_ = std::move(events);
    journal().push_back("display started");
    shown = true;
  }
  void render(const CALayer& root) override {
    ++renders;
    lastRootSize = root.frame().size;
  }
  void stop() override { journal().push_back("display stopped"); }
  Events events_;
  std::atomic<bool> shown = false;
  int renders = 0;
  CGSize lastRootSize;
};

std::shared_ptr<FakeDisplay>& display() {
  static std::shared_ptr<FakeDisplay> instance;
  return instance;
}

class PressRecorder : public UIViewController {
 public:
  void pressesBegan(UIPressType type) override {
    journal().push_back(std::string("responder ") + UIPressTypeName(type));
  }
};

// Launches with a window as the host does, then acts the person's part step by step.
class PersonAtTheWindowDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                const UIApplicationLaunchOptions&) override {
    journal().push_back("screen " +
                        std::to_string(int(UIScreen::mainScreen().bounds().size.width)) + "x" +
                        std::to_string(int(UIScreen::mainScreen().bounds().size.height)));
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->setRootViewController(std::make_shared<PressRecorder>());
    window_->makeKeyAndVisible();
    for (const char* name :
         {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
          UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
          UIApplicationWillTerminateNotification, UIApplicationDidReceivePressNotification}) {
      NotificationCenter::defaultCenter().addObserver(
          this, name, nullptr, [](const Notification& n) {
            std::string line = n.name;
            if (auto type = n.userInfoValue<std::string>("type")) line += " " + *type;
            journal().push_back(line);
          });
    }
    // Once the scene has connected: the window goes into it, as the host's scene delegate
    // puts it, and the person acts after the rendering that asks for.
    DispatchQueue::main().async([window = window_] {
      auto scene = std::dynamic_pointer_cast<UIWindowScene>(
          UIApplication::sharedApplication().connectedScenes().front());
      window->setWindowScene(scene);
      CARenderServer::setNeedsRender();
      DispatchQueue::main().async(act);
    });
    return true;
  }
  static void act() {
    auto& events = display()->events_;
    events.focusChanged(false);
    events.focusChanged(true);
    events.visibilityChanged(false);
    events.visibilityChanged(true);
    events.pressed(UIPressType::Select);
    events.resized(CGSize{800, 450});
    journal().push_back(
        "window " +
        std::to_string(int(
            UIApplication::sharedApplication().keyWindowOfConnectedScenes()->frame().size.width)));
    // After the rendering at the new size.
    DispatchQueue::main().async([] {
      display()->events_.closed();
      journal().push_back("after close");
    });
  }
  void applicationWillTerminate(UIApplication&) override { journal().push_back("will terminate"); }
  std::shared_ptr<UIWindow> window() const override { return window_; }
  ~PersonAtTheWindowDelegate() override {
    NotificationCenter::defaultCenter().removeObserver(this);
  }

 private:
  std::shared_ptr<UIWindow> window_;
};

// Launches with nothing to do: only the window, which a person closes later, from outside
// the application's queue as the window system reports it.
class IdleAtTheWindowDelegate : public UIApplicationDelegate {
 public:
  bool applicationDidFinishLaunchingWithOptions(UIApplication&,
                                                const UIApplicationLaunchOptions&) override {
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->makeKeyAndVisible();
    return true;
  }
  std::shared_ptr<UIWindow> window() const override { return window_; }

 private:
  std::shared_ptr<UIWindow> window_;
};

UIKIT_REGISTER_APPLICATION_DELEGATE(PersonAtTheWindowDelegate);
UIKIT_REGISTER_APPLICATION_DELEGATE(IdleAtTheWindowDelegate);

}  // namespace

TEST(UIApplicationMainDisplay, WhatAPersonDoesWithTheWindowIsTheApplicationsLife) {
  journal().clear();
  display() = std::make_shared<FakeDisplay>();
  UIApplicationSetScreenDisplay(display());
  char name[] = "app";
  char* argv[] = {name, nullptr};
  const int status = UIApplicationMain(1, argv, std::nullopt, "PersonAtTheWindowDelegate");
  UIApplicationSetScreenDisplay(nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(journal(), (std::vector<std::string>{
                           "screen 640x360",
                           // the launch makes the application active, then shows the window
                           UIApplicationDidBecomeActiveNotification,
                           "display started",
                           // focus lost and regained
                           UIApplicationWillResignActiveNotification,
                           UIApplicationDidBecomeActiveNotification,
                           // iconified and restored
                           UIApplicationWillResignActiveNotification,
                           UIApplicationDidEnterBackgroundNotification,
                           UIApplicationWillEnterForegroundNotification,
                           UIApplicationDidBecomeActiveNotification,
                           // a press: the focused responder, then the application's observers
                           "responder select",
                           std::string(UIApplicationDidReceivePressNotification) + " select",
                           "window 800",
                           // closed: the job ends, then the application terminates
                           "after close",
                           UIApplicationWillResignActiveNotification,
                           UIApplicationDidEnterBackgroundNotification,
                           "will terminate",
                           UIApplicationWillTerminateNotification,
                           "display stopped",
                       }));
  EXPECT_GE(display()->renders, 1);
  EXPECT_EQ(display()->lastRootSize, (CGSize{800, 450}));
  UIScreen::mainScreen().setBounds(UIScreen::kTelevisionBounds);
  display().reset();
}

TEST(UIApplicationMainDisplay, AShownWindowKeepsTheApplicationRunningUntilItIsClosed) {
  journal().clear();
  display() = std::make_shared<FakeDisplay>();
  UIApplicationSetScreenDisplay(display());
  // The person closes the window once it is shown, whenever that is.
  std::thread person([] {
    while (!display()->shown) std::this_thread::yield();
    DispatchQueue::main().async([] {
      journal().push_back("closing");
      display()->events_.closed();
    });
  });
  char name[] = "app";
  char* argv[] = {name, nullptr};
  const int status = UIApplicationMain(1, argv, std::nullopt, "IdleAtTheWindowDelegate");
  person.join();
  UIApplicationSetScreenDisplay(nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"display started", "closing", "display stopped"}));
  EXPECT_EQ(UIApplicationActivity::activeCount(), 0);
  UIScreen::mainScreen().setBounds(UIScreen::kTelevisionBounds);
  display().reset();
}
