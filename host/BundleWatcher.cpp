/*
 * Turns a burst of inotify events on one folder into a single callback on the main queue. Setup
 * opens the descriptors first and builds the object last, so a failure leaves nothing open. A
 * thread then sits in one poll over inotify and a pipe, with the remaining quiet time as its
 * timeout. The destructor ends that thread through the pipe.
 */
#include "host/BundleWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/UIKit/UIApplicationActivity.h"
#include "platform/core/Dispatch.h"

std::optional<std::string> BundleWatcher::start(const std::string& bundlePath,
                                                std::function<void()> changed,
                                                std::unique_ptr<BundleWatcher>& watcher) {
  const std::filesystem::path path = std::filesystem::absolute(bundlePath);
  const std::string folder = path.parent_path().string();
  const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0) return std::string("cannot watch files: ") + std::strerror(errno);
  // IN_CREATE only matters for the source map: a bundle that has just been created does not count
  // until it is closed or moved in.
  if (inotify_add_watch(inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    const std::string why = std::strerror(errno);
    close(inotify);
    return "cannot watch the folder " + folder + ": " + why;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) {
    const std::string why = std::strerror(errno);
    close(inotify);
    return "cannot watch the bundle: " + why;
  }
  watcher.reset(
      new BundleWatcher(inotify, wake[0], wake[1], path.filename().string(), std::move(changed)));
  return std::nullopt;
}

BundleWatcher::BundleWatcher(int inotify, int wakeRead, int wakeWrite, std::string name,
                             std::function<void()> changed)
    : inotify_(inotify),
      wake_{wakeRead, wakeWrite},
      name_(std::move(name)),
      changed_(std::move(changed)),
      watching_(std::make_unique<UIApplicationActivity>()) {
  // Started in the body, once every member the thread reads has been initialised.
  thread_ = std::thread([this] { watch(); });
}

BundleWatcher::~BundleWatcher() {
  const char stop = 0;
  [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
  // The byte in the pipe ends even an endless poll, so the join returns; closing earlier would
  // pull descriptors from under the running thread.
  thread_.join();
  close(inotify_);
  close(wake_[0]);
  close(wake_[1]);
}

void BundleWatcher::watch() {
  using Clock = std::chrono::steady_clock;
  const std::string map = name_ + ".map";
  // When a change has been quiet long enough, while one waits (`waiting`). A flag beside the
  // time rather than an optional: GCC's optimised builds misread the optional as uninitialised.
  bool waiting = false;
  Clock::time_point due{};
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    int timeout = -1;
    if (waiting) {
      // Rounded up because a timeout fires without checking `due` again: 0.4 ms left waits 1 ms,
      // not 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(0, left));
    }
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (ready == 0 && waiting) {
      waiting = false;
      DispatchQueue::main().async(changed_);
      continue;
    }
    for (;;) {
      // The descriptor is non-blocking, so an emptied queue ends this loop with -1 instead of
      // stalling it away from the pipe.
      const ssize_t length = read(inotify_, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Records vary in length, as `len` counts the name with its zero padding: a 16-byte header
        // and `len` 16 step 32 bytes.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        const std::string name = event->name;
        const bool written = (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0;
        // The bundle written anew starts the wait; its source map written meanwhile (a
        // bundler writes both) starts it again, so the run reads the map that goes with it.
        if ((name == name_ && written) || (waiting && name == map)) {
          waiting = true;
          due = Clock::now() + std::chrono::milliseconds(kQuietMilliseconds);
        }
      }
    }
  }
}
