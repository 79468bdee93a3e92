/*
 * Pairs an optional title with an ordered list of timed groups, both given at construction and
 * read through accessors, with no setters to change them later.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVTimedMetadataGroup.h"

// A titled set of navigation markers (chapters) that the system player offers for jumping.
class AVNavigationMarkersGroup {
 public:
  // Takes both arguments by value and moves them in, so a caller that passes temporaries copies
  // nothing. The list is stored as given, even when empty.
  AVNavigationMarkersGroup(std::optional<std::string> title,
                           std::vector<std::shared_ptr<AVTimedMetadataGroup>> markers)
      : title_(std::move(title)), timedNavigationMarkers_(std::move(markers)) {}

  static std::shared_ptr<AVNavigationMarkersGroup> make(
      std::optional<std::string> title,
      std::vector<std::shared_ptr<AVTimedMetadataGroup>> markers) {
    return std::make_shared<AVNavigationMarkersGroup>(std::move(title), std::move(markers));
  }

  const std::optional<std::string>& title() const { return title_; }
  // The reference points into this object, so it must not outlive the group.
  const std::vector<std::shared_ptr<AVTimedMetadataGroup>>& timedNavigationMarkers() const {
    return timedNavigationMarkers_;
  }

 private:
  std::optional<std::string> title_;
  std::vector<std::shared_ptr<AVTimedMetadataGroup>> timedNavigationMarkers_;
};
