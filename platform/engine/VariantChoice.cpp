/*
 * Finds the highest allowed and the lowest rated video track in one pass, so the lowest is at hand
 * when the limit rules out every variant.
 */
#include "platform/engine/VariantChoice.h"

std::shared_ptr<AVAssetTrack> variantForPeakBitRate(
    const std::vector<std::shared_ptr<AVAssetTrack>>& tracks, double peakBitRate,
    const std::function<double(const AVAssetTrack&)>& rateOf) {
  std::shared_ptr<AVAssetTrack> best;
  double bestRate = 0;
  std::shared_ptr<AVAssetTrack> lowest;
  double lowestRate = 0;
  for (const auto& track : tracks) {
    if (!track || track->mediaType() != AVMediaTypeVideo) continue;
    const double rate = rateOf(*track);
    if (rate <= 0) continue;
    if (!lowest || rate < lowestRate) {
      lowest = track;
      lowestRate = rate;
    }
    // With rates 800 and 2000, a limit of 1000 picks 800, 500 falls back to 800 and 0 picks 2000.
    const bool allowed = peakBitRate <= 0 || rate <= peakBitRate;
    if (allowed && (!best || rate > bestRate)) {
      best = track;
      bestRate = rate;
    }
  }
  return best ? best : lowest;
}
