#pragma once

#include <string>

#include "platform/core/Value.h"

// Reads media with the FFmpeg libraries (through the real engine's own reading code) and
// writes what it finds as one entry of the simulated engine's media catalog (see
// platform/engine/sim/SimCatalog.h): "duration" (or "live"), "video" [width, height] (or the
// "variants" of an HLS master playlist, with their bit rates and sizes; its audio and subtitle
// renditions are its "audio" and "text" tracks, titled with their NAME),
// "audio" and "text" tracks with their language tags, titles ("name") and default flags,
// the cues of every text track (embedded, or a subtitle file such as WebVTT), the common
// metadata (title, artist, description), the "keyframeInterval" of the first video track,
// what the real engine does with it ("canPlayReverse" false for network sources, the
// "seekDelayMs" a seek takes), and the failures the real engine reports: "fail" for media it cannot
// open and "failToPlayToEndAt" for media whose data stops before the duration its index states
// or of which the network could not give a part (a segment), as the real engine's HTTP layer
// reports it.
//
// Blocking; reads the whole source once. Network sources are read without header fields or
// cookies.
class MediaDescriber {
 public:
  // `location` is a file path or a file, http or https URL.
  static Value describe(const std::string& location);
  // The catalog key of `location`: a URL as written, a path as its absolute file URL.
  static std::string catalogKey(const std::string& location);
};
