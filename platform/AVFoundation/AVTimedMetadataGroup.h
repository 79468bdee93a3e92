#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVMetadataItem.h"
#include "platform/CoreMedia/CMTimeRange.h"

// Metadata items that apply to one span of the timeline (a chapter, a timed ID3 frame).
class AVTimedMetadataGroup {
 public:
  AVTimedMetadataGroup(std::vector<std::shared_ptr<AVMetadataItem>> items, CMTimeRange timeRange)
      : items_(std::move(items)), timeRange_(timeRange) {}

  static std::shared_ptr<AVTimedMetadataGroup> make(
      std::vector<std::shared_ptr<AVMetadataItem>> items, CMTimeRange timeRange) {
    return std::make_shared<AVTimedMetadataGroup>(std::move(items), timeRange);
  }

  const std::vector<std::shared_ptr<AVMetadataItem>>& items() const { return items_; }
  CMTimeRange timeRange() const { return timeRange_; }

 private:
  std::vector<std::shared_ptr<AVMetadataItem>> items_;
  CMTimeRange timeRange_;
};
