#pragma once

#include <string>

#include "bench/BenchSupport.h"

// The limits benchmarks' media, made once in a scratch folder (a failure ends the program):
//   clip.mp4                   2 s of 320x240 video and a tone
//   bomb.gz                    1 GiB of zeros gzip'd: some 1 MB that inflates to 1 GiB
//   cues-3/, cues-100k/        an HLS master with a WebVTT subtitle rendition (see
//                              HlsRenditionMedia.h): its 3 cues, or 100,000 cues in its four
//                              segments (25,000 each, 10 ms apart)
struct LimitsMedia {
  LimitsMedia();
  std::string file(const std::string& name) const { return directory.file(name); }
  BenchScratchDirectory directory{"kavri-bench-limits"};
};

const LimitsMedia& limitsMedia();

// The WebVTT cue line "HH:MM:SS.mmm --> HH:MM:SS.mmm" of a cue from `start` to `end` ms.
std::string cueTiming(long long start, long long end);
