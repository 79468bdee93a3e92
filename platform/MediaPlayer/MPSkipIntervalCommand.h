#pragma once

#include <utility>
#include <vector>

#include "platform/MediaPlayer/MPRemoteCommand.h"

// Skip forward or backward by an interval. The system offers the preferred intervals (in
// seconds) to the user and sends the chosen one in an MPSkipIntervalCommandEvent.
class MPSkipIntervalCommand : public MPRemoteCommand {
 public:
  // The system's default: 15 seconds.
  static std::vector<double> defaultPreferredIntervals() { return {15.0}; }

  const std::vector<double>& preferredIntervals() const { return preferredIntervals_; }
  void setPreferredIntervals(std::vector<double> intervals) {
    preferredIntervals_ = std::move(intervals);
  }

  // A skip by the first preferred interval (0 when there is none), as the remote sends it.
  std::vector<MPRemoteCommandHandlerStatus> sendSkip();

  void reset() override;

 private:
  std::vector<double> preferredIntervals_ = defaultPreferredIntervals();
};
