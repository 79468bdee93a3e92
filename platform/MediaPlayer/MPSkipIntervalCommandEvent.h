#pragma once

#include "platform/MediaPlayer/MPRemoteCommandEvent.h"

// A skip forward or backward, with the interval the user chose, in seconds.
class MPSkipIntervalCommandEvent : public MPRemoteCommandEvent {
 public:
  MPSkipIntervalCommandEvent(MPRemoteCommand* command, double interval, double timestamp = 0)
      : MPRemoteCommandEvent(command, timestamp), interval_(interval) {}

  double interval() const { return interval_; }

 private:
  double interval_;
};
