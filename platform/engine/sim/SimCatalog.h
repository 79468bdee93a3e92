#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

class SimulatedEngine;

// A media catalog for the simulated engine written as JSON, so that a run of the
// application (or an end-to-end scenario) describes its media in a file:
//
//   { "https://media.example/clip.mp4": {
//       "duration": 12, "video": [1280, 720],
//       "audio": [{"language": "en", "name": "English"}, {"language": "fr"}],
//       "text": [{"language": "en", "default": true, "cues": [[1, 3, "Hello"]]}],
//       "metadata": {"common/title": "Clip"},
//       "timedMetadata": [{"time": 5, "items": {"id3/TIT2": "Chapter two"}}],
//       "loadDelayMs": 100, "seekDelayMs": 0, "keyframeInterval": 2 } }
//
// "variants" ([{"bitrate": 500000, "video": [1280, 720]}, ...]) offers the media at several bit
// rates, as an HLS master playlist's variants: the item plays the one its peak bit rate
// chooses.
//
// A key without a scheme or a "/" ("sample.mp4") is a file of the application's bundle
// resources (the URL a bundle source resolves to). Other keys of a media entry: "live" (true: no
// end; or a growing live playlist, {"window": [start, end], "segment": seconds, "endsAt":
// seconds}, see SimMedia::liveWindow), "subtitles" (like "text"), "accessLog" ([[time,
// observedBitrate], ...]), "fail" ({"code", "description", "domain", "reason"}: loading fails with
// that error; the domain is AVFoundationErrorDomain unless given), "failToPlayToEndAt" ({"time",
// "code", "description", "domain", "reason"}), "discontinuities" ([seconds, ...]: where
// encodings join, see SimMedia::discontinuity). An unknown key, or a value of the wrong kind, is an
// error naming the entry and the key: a typo never passes silently.
class SimCatalog {
 public:
  // Adds every entry of `catalog` to `engine`; answers what is wrong, adding nothing then.
  static std::optional<std::string> load(SimulatedEngine& engine, const Value& catalog);
  // Reads the file at `path` and loads it; answers what is wrong.
  static std::optional<std::string> loadFile(SimulatedEngine& engine, const std::string& path);
};
