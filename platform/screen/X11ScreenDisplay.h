#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/UIKit/CARenderer.h"
#include "platform/UIKit/UIScreenDisplay.h"

// The application's screen as one window of an X11 display, drawn with Xlib.
//
// One window only: every element's picture is drawn into it by the application
// (CARenderer, only where something changed); nothing else opens a window or a display
// connection. All Xlib calls are
// made on the main queue. A watcher thread only waits for the connection's descriptor to
// become readable and posts one main-queue job to read the events, then waits until that
// job has run; events that Xlib reads into its queue during other calls (while writing a
// picture) are read by a job posted after those calls.
//
// Keys are the remote's buttons: the arrows, Return (select), Escape and BackSpace (menu),
// space and the media keys play and pause (play/pause). The key F toggles the window's
// fullscreen state, the person's own choice, not a press: through the window manager when
// one runs, otherwise by covering the whole display and back. Focus in and out, mapping and
// unmapping (iconifying) and the window manager's close request (or the window destroyed)
// are reported as Events.
class X11ScreenDisplay : public UIScreenDisplay {
 public:
  struct Options {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string title = "Kavri";
  };
  // Opens the display named by DISPLAY and makes the window (not yet shown), or answers
  // what went wrong.
  static std::variant<std::unique_ptr<X11ScreenDisplay>, std::string> open(const Options& options);
  ~X11ScreenDisplay() override;

  CGSize size() const override;
  void start(Events events) override;
  void render(const CALayer& root) override;
  void stop() override;

  // The window's id, for diagnostics.
  unsigned long window() const { return window_; }

 private:
  X11ScreenDisplay(Display* display, unsigned long window, const Options& options);
  void watch();
  void readEvents();
  // Reads, in a later main-queue job, the events Xlib already holds in its queue.
  void readQueuedLater();
  void handle(XEvent& event);
  // Presses, their repeats while a key is held down, and releases.
  void handleKey(XKeyEvent& event);
  // The keys held down are let go (the window lost the focus).
  void releaseHeldKeys();
  void toggleFullScreen();
  bool hasWindowManager();
  void resizeImage(int width, int height);

  Display* display_;
  unsigned long window_;
  Options options_;
  Events events_;
  int width_;
  int height_;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  std::vector<std::uint8_t> pixels_;
  // Draws into pixels_ only what changed since the last rendering; pixels_ always holds the
  // whole screen as it is.
  CARenderer renderer_;
  // The window needs the whole image (it is new, was resized, mapped again or exposed).
  bool putWhole_ = true;
  Atom deleteWindow_ = 0;
  Atom wmState_ = 0;
  Atom wmStateFullscreen_ = 0;
  bool started_ = false;
  bool shown_ = false;
  bool mappedOnce_ = false;
  bool focused_ = false;
  bool destroyed_ = false;
  bool fullscreen_ = false;
  bool detectableRepeat_ = false;
  // The keys held down, by key code, with the repeats each has pressed.
  std::map<unsigned, int> heldKeys_;
  // The window's place before the person made it cover the display (no window manager).
  XWindowAttributes saved_{};

  // The watcher: `wake_` is a pipe that ends its wait; `pending_` is true from posting the
  // read job until the job has run.
  int wake_[2] = {-1, -1};
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable read_;
  bool pending_ = false;
  bool stopping_ = false;
  std::shared_ptr<X11ScreenDisplay*> token_;
};
