#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVPlayerItemAccessLogEvent.h"

// A snapshot of an item's access log, oldest event first.
class AVPlayerItemAccessLog {
 public:
  explicit AVPlayerItemAccessLog(std::vector<AVPlayerItemAccessLogEvent> events)
      : events_(std::move(events)) {}

  const std::vector<AVPlayerItemAccessLogEvent>& events() const { return events_; }

 private:
  std::vector<AVPlayerItemAccessLogEvent> events_;
};
