#pragma once

#include <functional>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/UIKit/CALayer.h"
#include "platform/UIKit/UIPressType.h"

// Where the application's screen is shown on a desktop: one window of the window system.
// UIApplicationMain renders the key window into it and turns what a person does with the
// window into the application's life: presses of the remote's buttons, losing and regaining
// the focus, iconifying and restoring, closing. Main queue only.
class UIScreenDisplay {
 public:
  // What a person did, reported on the main queue.
  struct Events {
    std::function<void(UIPressType)> pressed;
    // A button held down pressed again (its `repeatCount`th repeat, from 1), and a button
    // let go after its hold reached `repeatCount` (0 for a tap).
    std::function<void(UIPressType, int repeatCount)> repeated;
    std::function<void(UIPressType, int repeatCount)> released;
    std::function<void(bool focused)> focusChanged;
    // False once the window is iconified (or otherwise taken off the screen), true when it
    // is back.
    std::function<void(bool shown)> visibilityChanged;
    // The window was closed.
    std::function<void()> closed;
    // The window's size changed (a person's fullscreen toggle, the window manager).
    std::function<void(CGSize size)> resized;
  };

  virtual ~UIScreenDisplay() = default;
  // The window's size in pixels (one point a pixel).
  virtual CGSize size() const = 0;
  // Shows the window and starts reporting to `events`.
  virtual void start(Events events) = 0;
  // Draws the layer tree under `root` into the window (CARenderer).
  virtual void render(const CALayer& root) = 0;
  // Stops reporting and takes the window off the screen.
  virtual void stop() = 0;
};
