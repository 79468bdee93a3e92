#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/AVFoundation/AVAssetTrack.h"

// The variant an item plays when its media is offered at several bit rates (video tracks for
// which `rateOf` answers a bit rate above 0): the highest at or under `peakBitRate`, the lowest
// when none is, the highest when there is no limit (0). Null when no video track has a rate.
// Both engines choose this way; each knows the rates of the tracks it made.
std::shared_ptr<AVAssetTrack> variantForPeakBitRate(
    const std::vector<std::shared_ptr<AVAssetTrack>>& tracks, double peakBitRate,
    const std::function<double(const AVAssetTrack&)>& rateOf);
