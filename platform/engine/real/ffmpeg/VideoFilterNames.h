#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/CoreImage/CIFilterRecord.h"

class AVVideoComposition;

// What the real engine applies in place of a video composition's filtering handler: the
// handler cannot run per frame under the playback library or in an FFmpeg filter graph, so
// the engine asks the composition which named Core Image filters its handler applies
// (AVVideoComposition::appliedFilters) and maps each to an FFmpeg filter chain. The result is
// a libavfilter graph description ("negate", "gblur=sigma=10", chains joined by commas) that
// works both in avfilter_graph_parse and inside the playback library's `lavfi=[...]` video
// filter.
//
// Known names: CISepiaTone (inputIntensity), CIPhotoEffectMono, CIPhotoEffectNoir,
// CIPhotoEffectTonal, CIColorInvert, CIGaussianBlur (inputRadius). Inputs a record does not
// carry take the Core Image defaults.

// The FFmpeg chain for one filter; absent for a name not known here.
std::optional<std::string> ffmpegFilterForCIFilter(const CIFilterRecord& filter);

// The chain for every known filter in `filters`, in order (unknown names are left out);
// absent when none is known, which leaves the picture unfiltered.
std::optional<std::string> ffmpegFilterForCIFilters(const std::vector<CIFilterRecord>& filters);

// The chain for the filters the composition's handler applies. Runs the handler once on a
// tiny frame: call it on the main queue.
std::optional<std::string> ffmpegFilterForVideoComposition(const AVVideoComposition& composition);
