#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/AVFoundation/AVMediaSelectionGroup.h"

// A snapshot of an item's selected option per group (AVPlayerItem::currentMediaSelection).
class AVMediaSelection {
 public:
  using Selections =
      std::map<const AVMediaSelectionGroup*, std::shared_ptr<AVMediaSelectionOption>>;

  explicit AVMediaSelection(Selections selections) : selections_(std::move(selections)) {}

  // The option selected in `group`; null when the group's selection is empty or the group
  // is not one of the item's.
  std::shared_ptr<AVMediaSelectionOption> selectedMediaOptionInMediaSelectionGroup(
      const std::shared_ptr<AVMediaSelectionGroup>& group) const {
    auto it = selections_.find(group.get());
    return it == selections_.end() ? nullptr : it->second;
  }

 private:
  Selections selections_;
};
