#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/RunLoop.h"

// When a network item's access log gains an entry on the real engine: as its playback
// starts, at each change of variant, and every kInterval while its data arrives (the bytes
// its load received grew since the last entry), as a device's log grows while it downloads.
// Each entry is made by `entry` (the item's observed bitrate, measured by its load). Main
// queue; the interval runs on the loop's clock.
class AccessLogSchedule {
 public:
  using Bytes = std::function<std::uint64_t()>;
  using Entry = std::function<void()>;

  static constexpr Duration kInterval = std::chrono::seconds(5);

  AccessLogSchedule(Bytes bytes, Entry entry);
  ~AccessLogSchedule();
  AccessLogSchedule(const AccessLogSchedule&) = delete;
  AccessLogSchedule& operator=(const AccessLogSchedule&) = delete;

  // The first entry, then one each interval while bytes come. Once only.
  void start();
  bool started() const { return started_; }
  // An entry now (a new variant); the interval starts again from here.
  void variantChanged();
  // No more entries.
  void stop();

 private:
  void logNow();
  void scheduleNext();

  Bytes bytes_;
  Entry entry_;
  bool started_ = false;
  bool stopped_ = false;
  std::uint64_t bytesAtLastEntry_ = 0;
  // Each scheduled tick holds the generation it was made in: a later entry makes it stale.
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
