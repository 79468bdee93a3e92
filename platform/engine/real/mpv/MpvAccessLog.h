#pragma once

#include <optional>

#include "platform/AVFoundation/AVPlayerItemAccessLogEvent.h"

// The access log of a network source's item: one entry when playback starts, then one each
// time the variant changes. The entry's indicated bit rate is the variant's (the one the
// item's peak bit rate chose, else the one mpv's reader plays, else unknown); the observed
// one is what the HTTP layer measured of the load's transfers, or the indicated rate while
// it has measured nothing. Each call answers the entry to report now, if any. Main queue
// only, like the playback that owns it.
class MpvAccessLog {
 public:
  // mpv showed the first frame. `chosenRate`: the bit rate of the variant the item chose
  // (0 when the item chooses none); `observed`: the layer's measure so far (0 for none).
  std::optional<AVPlayerItemAccessLogEvent> playbackStarted(double chosenRate, double observed);
  // mpv told the bit rate of the variant its reader plays (0 while unknown). Logged when
  // playback has started and the item chooses no variant itself.
  std::optional<AVPlayerItemAccessLogEvent> readerVariant(double bitrate, bool itemChooses,
                                                          double observed);
  // The item chose another variant, of bit rate `rate`.
  std::optional<AVPlayerItemAccessLogEvent> variantChosen(double rate, double observed);

  bool started() const { return started_; }

 private:
  static AVPlayerItemAccessLogEvent entry(double indicated, double observed);

  bool started_ = false;
  // The variant mpv's reader plays, as last told.
  double readerBitrate_ = 0;
};
