/*
 * Keeps the last bit rate mpv reported and uses it for entries made without a chosen one.
 */
#include "platform/engine/real/mpv/MpvAccessLog.h"

bool MpvAccessLog::readerVariant(double bitrate) {
  if (bitrate <= 0 || bitrate == readerBitrate_) return false;
  readerBitrate_ = bitrate;
  return true;
}

AVPlayerItemAccessLogEvent MpvAccessLog::entry(double chosenRate, double observed) const {
  AVPlayerItemAccessLogEvent event;
  event.indicatedBitrate = chosenRate > 0 ? chosenRate : readerBitrate_ > 0 ? readerBitrate_ : -1;
  // With neither rate known, observedBitrate keeps the event's own default.
  if (observed > 0) {
    event.observedBitrate = observed;
  } else if (event.indicatedBitrate > 0) {
    event.observedBitrate = event.indicatedBitrate;
  }
  return event;
}
