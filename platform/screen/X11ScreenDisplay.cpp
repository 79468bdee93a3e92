/*
 * Shows the application's layers in an X11 window and turns the server's events into the host's
 * callbacks. open() checks the visual and creates the window; start() maps it and launches the
 * watcher thread, which posts readEvents() to the main queue. From there handle() updates the
 * state that render() reads: shown_, destroyed_, putWhole_ and, through resizeImage(), the pixel
 * buffer. render() draws into that buffer and copies the changed box, or the whole, to the window.
 * stop() must join the watcher before the pipe, the token or the display goes away, so the
 * destructor begins with it.
 */
#include "platform/screen/X11ScreenDisplay.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/UIKit/CARenderServer.h"
#include "platform/UIKit/CARenderer.h"
#include "platform/core/Dispatch.h"

namespace {
// A request about a window that went away (closed by the window manager, destroyed by
// someone else) is not a reason to end the process, as Xlib's default handler would.
int ignoreRequestError(Display*, XErrorEvent*) {
  // Xlib ignores the value returned here. This covers protocol errors only; a lost connection goes
  // to Xlib's separate I/O error handler.
  return 0;
}

// Keys without a button answer nullopt. handleKey() still records them as held, but reports no
// press, repeat or release for them.
std::optional<UIPressType> pressForKey(KeySym key) {
  switch (key) {
    case XK_Up:
    case XK_KP_Up:
      return UIPressType::UpArrow;
    case XK_Down:
    case XK_KP_Down:
      return UIPressType::DownArrow;
    case XK_Left:
    case XK_KP_Left:
      return UIPressType::LeftArrow;
    case XK_Right:
    case XK_KP_Right:
      return UIPressType::RightArrow;
    case XK_Return:
    case XK_KP_Enter:
      return UIPressType::Select;
    case XK_Escape:
    case XK_BackSpace:
      return UIPressType::Menu;
    case XK_space:
    case XF86XK_AudioPlay:
    case XF86XK_AudioPause:
      return UIPressType::PlayPause;
    default:
      return std::nullopt;
  }
}
}  // namespace

std::variant<std::unique_ptr<X11ScreenDisplay>, std::string> X11ScreenDisplay::open(
    const Options& options) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return std::string("no display: DISPLAY is not set");
  Display* display = XOpenDisplay(name);
  if (!display) return "cannot open the display \"" + std::string(name) + "\"";
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  // resizeImage() hands pixels_ to Xlib as a depth 24 image with no conversion, so red must sit in
  // bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Any other layout is refused here.
  if (DefaultDepth(display, screen) != 24 || visual->c_class != TrueColor ||
      visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
    XCloseDisplay(display);
    return "the display \"" + std::string(name) + "\" has no 24-bit true colour visual";
  }
  // The handler is global to the process, not to this display connection.
  XSetErrorHandler(ignoreRequestError);
  int width = options.width;
  int height = options.height;
  const Window root = RootWindow(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask =
      ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  // The constructor is private, which std::make_unique could not call.
  auto made = std::unique_ptr<X11ScreenDisplay>(new X11ScreenDisplay(display, window, options));
  return made;
}

X11ScreenDisplay::X11ScreenDisplay(Display* display, unsigned long window, const Options& options)
    : display_(display),
      window_(window),
      options_(options),
      width_(options.width),
      height_(options.height),
      token_(std::make_shared<X11ScreenDisplay*>(this)) {
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  // A key held down repeats its press without a release in between, so a hold is one
  // press, its repeats and one release (servers without it are handled in handleKey).
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display_, True, &detectable);
  detectableRepeat_ = detectable;
  // Registering WM_DELETE_WINDOW makes the window manager send a ClientMessage on a close request
  // instead of cutting the connection; handle() compares against this atom.
  deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  wmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
  wmStateFullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
  XSetWMProtocols(display_, window_, &deleteWindow_, 1);
  XStoreName(display_, window_, options.title.c_str());
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(options.title.data()),
                  static_cast<int>(options.title.size()));
  XClassHint hint{};
  // XClassHint takes pointers to non-const char, so the names live in local strings that last
  // until XSetClassHint has returned.
  std::string resourceName = "kavri-app";
  std::string resourceClass = options.title;
  hint.res_name = resourceName.data();
  hint.res_class = resourceClass.data();
  XSetClassHint(display_, window_, &hint);
  // Xlib expects format 32 property data as an array of long, even where long has 64 bits, so the
  // pid is widened first.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  resizeImage(width_, height_);
}

X11ScreenDisplay::~X11ScreenDisplay() {
  stop();
  if (image_) {
    // XDestroyImage would also free the data it points to, which belongs to the vector pixels_.
    image_->data = nullptr;  // the pixels are ours
    XDestroyImage(image_);
  }
  if (gc_) XFreeGC(display_, gc_);
  if (!destroyed_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

CGSize X11ScreenDisplay::size() const {
  return CGSize{static_cast<double>(width_), static_cast<double>(height_)};
}

// Replaces the buffer and the XImage that points into it. The old image goes first, because
// assign() may move the storage. At 1280 by 720 the buffer is 1280 * 720 * 4 = 3686400 bytes, with
// 5120 bytes to a row.
void X11ScreenDisplay::resizeImage(int width, int height) {
  width_ = width;
  height_ = height;
  if (image_) {
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
  // The new buffer is all zeros, so the renderer must forget what it drew before and draw
  // everything again; otherwise unchanged layers would stay blank.
  renderer_.invalidate();
  putWhole_ = true;
  const int screen = DefaultScreen(display_);
  image_ = XCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, 0,
                        reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 32, width * 4);
}

// Looks for the property that a window manager following the EWMH convention sets on the root
// window. A missing property still answers Success, with a count of 0, hence the test of the
// count. It is asked anew each time, since a window manager can start or end while the application
// runs.
bool X11ScreenDisplay::hasWindowManager() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && data && count == 1;
  if (data) XFree(data);
  return found;
}

void X11ScreenDisplay::start(Events events) {
  if (started_) return;
  started_ = true;
  events_ = std::move(events);
  if (options_.fullscreen) {
    if (hasWindowManager()) {
      // The window manager makes it cover the display when it maps it.
      XChangeProperty(display_, window_, wmState_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&wmStateFullscreen_), 1);
      // The property was set directly, without toggleFullScreen(), so the flag is brought into
      // line here.
      fullscreen_ = true;
    } else {
      // fullscreen_ is still false here, so this saves the window's place and covers the display
      // before the window is first mapped.
      toggleFullScreen();
    }
  }
  XMapRaised(display_, window_);
  XFlush(display_);
  shown_ = true;
  // Without a pipe both ends stay -1, and watch() then polls the connection alone.
  if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  watcher_ = std::thread([this] { watch(); });
  // Earlier calls that waited for a reply may have moved events into Xlib's queue, where the
  // watcher's poll() cannot see them.
  readEvents();
}

void X11ScreenDisplay::stop() {
  if (!started_) return;
  started_ = false;
  {
    // The flag changes under the mutex so that the watcher cannot miss it between testing its
    // condition and going to sleep. The notification ends that wait; the byte in the pipe ends a
    // poll().
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  read_.notify_all();
  if (wake_[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] auto written = write(wake_[1], &byte, 1);
  }
  // The watcher reads wake_ and token_, so both are left alone until it has ended.
  if (watcher_.joinable()) watcher_.join();
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // Read jobs still waiting in the main queue hold only a weak pointer to the token; once it is
  // gone they return without touching this object.
  token_.reset();
  if (!destroyed_) {
    XUnmapWindow(display_, window_);
    XFlush(display_);
  }
}

// Runs on the watcher thread. poll() keeps reporting the descriptor as readable until someone
// reads it, so after posting a job the loop waits for pending_ to clear; otherwise it would spin
// and flood the main queue with jobs.
void X11ScreenDisplay::watch() {
  const int connection = ConnectionNumber(display_);
  for (;;) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int count = poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (count < 0) continue;  // interrupted
    if (fds[1].revents || (fds[0].revents & (POLLHUP | POLLERR))) return;
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    pending_ = true;
    DispatchQueue::main().async([weak = std::weak_ptr<X11ScreenDisplay*>(token_)] {
      auto live = weak.lock();
      if (!live) return;
      X11ScreenDisplay& self = **live;
      self.readEvents();
      std::lock_guard lock(self.mutex_);
      self.pending_ = false;
      self.read_.notify_all();
    });
    read_.wait(lock, [this] { return !pending_ || stopping_; });
    if (stopping_) return;
  }
}

// XNextEvent blocks on an empty queue, so XPending is asked first. destroyed_ is tested on each
// turn because handle() may set it.
void X11ScreenDisplay::readEvents() {
  while (!destroyed_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handle(event);
  }
}

void X11ScreenDisplay::handle(XEvent& event) {
  switch (event.type) {
    case Expose:
      // The window lost what it showed: the screen's image, unchanged, goes in again whole.
      putWhole_ = true;
      // count tells how many Expose events of the same series follow, so a series asks for one
      // rendering, at its last event.
      if (event.xexpose.count == 0) CARenderServer::setNeedsRender();
      break;
    case KeyPress:
    case KeyRelease:
      handleKey(event.xkey);
      break;
    case FocusIn:
    case FocusOut: {
      const auto& focus = event.xfocus;
      // A keyboard grab starting or ending sends focus events although the focus window stays the
      // same.
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) break;
      if (focus.detail == NotifyInferior || focus.detail == NotifyPointer) break;
      const bool focused = event.type == FocusIn;
      if (!focused) releaseHeldKeys();  // their releases go to another window now
      if (focused == focused_) break;
      focused_ = focused;
      if (events_.focusChanged) events_.focusChanged(focused);
      break;
    }
    case MapNotify:
      if (event.xmap.window != window_) break;
      // start() has already set shown_, so the first mapping is not reported as a change of
      // visibility.
      if (!mappedOnce_) {
        mappedOnce_ = true;
        break;
      }
      if (shown_) break;
      shown_ = true;
      putWhole_ = true;
      CARenderServer::setNeedsRender();
      if (events_.visibilityChanged) events_.visibilityChanged(true);
      break;
    case UnmapNotify:
      if (event.xunmap.window != window_ || !shown_) break;
      shown_ = false;
      if (events_.visibilityChanged) events_.visibilityChanged(false);
      break;
    case ConfigureNotify: {
      const auto& configure = event.xconfigure;
      if (configure.window != window_) break;
      // Moving the window also sends this event; without a change of size the buffer is kept.
      if (configure.width == width_ && configure.height == height_) break;
      resizeImage(configure.width, configure.height);
      if (events_.resized) events_.resized(size());
      CARenderServer::setNeedsRender();
      break;
    }
    case ClientMessage:
      if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_ && events_.closed) {
        events_.closed();
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window != window_) break;
      // From here on readEvents(), render() and toggleFullScreen() do nothing, and the destructor
      // does not destroy the window a second time.
      destroyed_ = true;
      shown_ = false;
      if (events_.closed) events_.closed();
      break;
    default:
      break;
  }
}

void X11ScreenDisplay::handleKey(XKeyEvent& event) {
  // Index 0 is the key's symbol without modifiers, so Shift does not change which button a key
  // means.
  const KeySym key = XLookupKeysym(&event, 0);
  const auto press = pressForKey(key);
  if (event.type == KeyRelease) {
    // Without detectable repeats the server sends a release and a press at the same time
    // for each repeat: that release is not the button let go.
    if (!detectableRepeat_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
      // The queue is known to hold an event, so XPeekEvent does not block. The press stays queued
      // and then counts as a repeat, because the key is still in heldKeys_.
      XEvent next;
      XPeekEvent(display_, &next);
      if (next.type == KeyPress && next.xkey.keycode == event.keycode &&
          next.xkey.time == event.time) {
        return;
      }
    }
    auto held = heldKeys_.find(event.keycode);
    // The press was never seen here, or releaseHeldKeys() has already reported this release.
    if (held == heldKeys_.end()) return;
    const int repeatCount = held->second;
    heldKeys_.erase(held);
    if (press && events_.released) events_.released(*press, repeatCount);
    return;
  }
  // A key's entry starts at 0 and each further press adds one: press, press, press, release
  // reports pressed, repeated 1, repeated 2, released 2.
  auto held = heldKeys_.find(event.keycode);
  if (held != heldKeys_.end()) {
    const int repeatCount = ++held->second;
    if (press && events_.repeated) events_.repeated(*press, repeatCount);
    return;
  }
  // Recorded before the test for F, so holding F toggles once: its repeats end in the branch
  // above.
  heldKeys_[event.keycode] = 0;
  if (key == XK_f || key == XK_F) {
    toggleFullScreen();
    return;
  }
  if (press && events_.pressed) events_.pressed(*press);
}

void X11ScreenDisplay::releaseHeldKeys() {
  // The map is emptied before the callbacks run, so the loop goes over a copy they cannot change,
  // and a late release finds no entry.
  auto held = std::move(heldKeys_);
  heldKeys_.clear();
  for (const auto& [keycode, repeatCount] : held) {
    const auto press =
        pressForKey(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
    if (press && events_.released) events_.released(*press, repeatCount);
  }
}

void X11ScreenDisplay::toggleFullScreen() {
  if (destroyed_) return;
  if (hasWindowManager()) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = wmState_;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;  // toggle
    message.xclient.data.l[1] = static_cast<long>(wmStateFullscreen_);
    message.xclient.data.l[3] = 1;  // asked by a person
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    fullscreen_ = !fullscreen_;
  } else if (!fullscreen_) {
    // Kept for the way back. The buffer is not resized here; that follows when the ConfigureNotify
    // event arrives.
    XGetWindowAttributes(display_, window_, &saved_);
    const int screen = DefaultScreen(display_);
    XMoveResizeWindow(display_, window_, 0, 0,
                      static_cast<unsigned>(DisplayWidth(display_, screen)),
                      static_cast<unsigned>(DisplayHeight(display_, screen)));
    fullscreen_ = true;
  } else {
    XMoveResizeWindow(display_, window_, saved_.x, saved_.y, static_cast<unsigned>(saved_.width),
                      static_cast<unsigned>(saved_.height));
    fullscreen_ = false;
  }
  XFlush(display_);
  readQueuedLater();
}

void X11ScreenDisplay::render(const CALayer& root) {
  // While hidden nothing is drawn; mapping the window again sets putWhole_ and asks for a
  // rendering.
  if (destroyed_ || !shown_ || !image_) return;
  const CGBitmapContext context{pixels_.data(), width_, height_,
                                static_cast<std::size_t>(width_) * 4};
  // Only what changed is drawn into the image, and only that box goes to the window.
  const auto changed = renderer_.renderChanges(root, context);
  if (putWhole_) {
    putWhole_ = false;
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
  } else if (!changed.empty()) {
    // Image and window share coordinates, so source and destination are the same corner. x1 and y1
    // lie just outside the box: x0 = 100 and x1 = 180 copy 80 columns.
    XPutImage(display_, window_, gc_, image_, changed.x0, changed.y0, changed.x0, changed.y0,
              static_cast<unsigned>(changed.x1 - changed.x0),
              static_cast<unsigned>(changed.y1 - changed.y0));
  } else {
    return;
  }
  XFlush(display_);
  readQueuedLater();
}

void X11ScreenDisplay::readQueuedLater() {
  // While it waits to write a large request, Xlib reads what the server sends into its own
  // queue: those events would wait for the next byte on the connection, which the watcher
  // sees. Read them now, in a job of their own.
  if (XEventsQueued(display_, QueuedAlready) == 0) return;
  // Posted rather than called, because toggleFullScreen() can itself run inside readEvents(), and
  // a direct call would handle the next events in the middle of the current one.
  DispatchQueue::main().async([weak = std::weak_ptr<X11ScreenDisplay*>(token_)] {
    if (auto live = weak.lock()) (*live)->readEvents();
  });
}
