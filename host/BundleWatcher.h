#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class UIApplicationActivity;

// Watches the script bundle's file (kavri-app --watch): each time it is written anew (closed
// after writing, or moved into place), and once it and its source map ("PATH.map") have been
// quiet for a moment, `changed` runs on the main queue. The folder is watched with inotify,
// so a bundle replaced by a rename is seen like one written in place. While it watches,
// the application keeps running (an activity): the next change will call the script.
class BundleWatcher {
 public:
  // Starts watching `bundlePath`; answers why it cannot (no such folder, no inotify).
  static std::optional<std::string> start(const std::string& bundlePath,
                                          std::function<void()> changed,
                                          std::unique_ptr<BundleWatcher>& watcher);
  ~BundleWatcher();
  BundleWatcher(const BundleWatcher&) = delete;
  BundleWatcher& operator=(const BundleWatcher&) = delete;

  // How long the bundle must be quiet after a change before `changed` runs.
  static constexpr int kQuietMilliseconds = 100;

 private:
  BundleWatcher(int inotify, int wakeRead, int wakeWrite, std::string name,
                std::function<void()> changed);
  void watch();

  int inotify_;
  int wake_[2];
  std::string name_;
  std::function<void()> changed_;
  std::unique_ptr<UIApplicationActivity> watching_;
  std::thread thread_;
};
