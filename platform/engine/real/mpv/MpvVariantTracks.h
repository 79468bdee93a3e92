#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"

// Which of mpv's video tracks plays each variant of an HLS master playlist. mpv's reader opens
// the playlist on its own and makes a track only for the variants it opened, in the playlist's
// order, without saying which variant a track plays (nor its bit rate). A variant is mpv's
// track at the same place when mpv has one for every variant; otherwise the next of mpv's
// tracks whose picture size is the variant's (variants of one size, one of them not opened,
// are told apart by order only).
struct MpvVariantTracks {
  // The id of mpv's track that plays the `index`-th of `variants` (their sizes, from the
  // playlist's RESOLUTION; zero when unknown), given mpv's own description of the media
  // (MpvMediaDescription: streams in container order, each video stream numbered as mpv
  // numbers its tracks); absent when mpv has none.
  static std::optional<int> idFor(const std::vector<FfmpegMediaDescription::Stream>& core,
                                  std::size_t index, const std::vector<CGSize>& variants);
};
