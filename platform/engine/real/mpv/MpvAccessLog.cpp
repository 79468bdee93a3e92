#include "platform/engine/real/mpv/MpvAccessLog.h"

std::optional<AVPlayerItemAccessLogEvent> MpvAccessLog::playbackStarted(double chosenRate,
                                                                        double observed) {
  if (started_) return std::nullopt;
  started_ = true;
  const double indicated = chosenRate > 0 ? chosenRate : readerBitrate_ > 0 ? readerBitrate_ : -1;
  return entry(indicated, observed);
}

std::optional<AVPlayerItemAccessLogEvent> MpvAccessLog::readerVariant(double bitrate,
                                                                      bool itemChooses,
                                                                      double observed) {
  if (bitrate <= 0 || bitrate == readerBitrate_) return std::nullopt;
  readerBitrate_ = bitrate;
  // Variants the item chooses itself are logged as it switches.
  if (!started_ || itemChooses) return std::nullopt;
  return entry(bitrate, observed);
}

std::optional<AVPlayerItemAccessLogEvent> MpvAccessLog::variantChosen(double rate,
                                                                      double observed) {
  if (!started_) return std::nullopt;
  return entry(rate, observed);
}

AVPlayerItemAccessLogEvent MpvAccessLog::entry(double indicated, double observed) {
  AVPlayerItemAccessLogEvent event;
  event.indicatedBitrate = indicated;
  if (observed > 0) {
    event.observedBitrate = observed;
  } else if (indicated > 0) {
    event.observedBitrate = indicated;
  }
  return event;
}
