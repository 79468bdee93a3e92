#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/AVFoundation/AVMediaSelectionOption.h"

// The mutually exclusive options of one characteristic (audible or legible) of an asset.
// Immutable; the item keeps which option is selected (AVPlayerItem::selectMediaOption).
class AVMediaSelectionGroup {
 public:
  AVMediaSelectionGroup(std::vector<std::shared_ptr<AVMediaSelectionOption>> options,
                        bool allowsEmptySelection,
                        std::shared_ptr<AVMediaSelectionOption> defaultOption)
      : options_(std::move(options)),
        allowsEmptySelection_(allowsEmptySelection),
        defaultOption_(std::move(defaultOption)) {}

  static std::shared_ptr<AVMediaSelectionGroup> make(
      std::vector<std::shared_ptr<AVMediaSelectionOption>> options, bool allowsEmptySelection,
      std::shared_ptr<AVMediaSelectionOption> defaultOption) {
    return std::make_shared<AVMediaSelectionGroup>(std::move(options), allowsEmptySelection,
                                                   std::move(defaultOption));
  }

  const std::vector<std::shared_ptr<AVMediaSelectionOption>>& options() const { return options_; }
  // Whether clearing the selection (no option) is allowed; legible groups allow it.
  bool allowsEmptySelection() const { return allowsEmptySelection_; }
  // The option played when nothing else was chosen; null for none (subtitles off).
  const std::shared_ptr<AVMediaSelectionOption>& defaultOption() const { return defaultOption_; }

  bool contains(const std::shared_ptr<AVMediaSelectionOption>& option) const {
    for (const auto& o : options_) {
      if (o == option) return true;
    }
    return false;
  }

 private:
  std::vector<std::shared_ptr<AVMediaSelectionOption>> options_;
  bool allowsEmptySelection_;
  std::shared_ptr<AVMediaSelectionOption> defaultOption_;
};
