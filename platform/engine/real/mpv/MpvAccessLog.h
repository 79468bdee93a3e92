#pragma once

#include "platform/AVFoundation/AVPlayerItemAccessLogEvent.h"

// What a network source's access log entry says (AccessLogSchedule says when one is made):
// the indicated bit rate is the variant's (the one the item's peak bit rate chose, else the
// one mpv's reader plays, else unknown); the observed one is what the HTTP layer measured of
// the load's transfers, or the indicated rate while it has measured nothing. Main queue only,
// like the playback that owns it.
class MpvAccessLog {
 public:
  // mpv told the bit rate of the variant its reader plays (0 while unknown); true when it
  // changed (a new variant, an entry due when the item chooses none itself).
  bool readerVariant(double bitrate);
  // The entry for `chosenRate`, the bit rate of the variant the item chose (0 when it
  // chooses none), with `observed`, the layer's measure so far (0 for none).
  AVPlayerItemAccessLogEvent entry(double chosenRate, double observed) const;

 private:
  // The variant mpv's reader plays, as last told.
  double readerBitrate_ = 0;
};
