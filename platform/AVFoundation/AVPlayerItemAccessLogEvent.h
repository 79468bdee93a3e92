#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One entry of an item's access log: a span of playback from one variant of the media.
// Values the engine does not know stay at their defaults (-1 for counts and rates).
struct AVPlayerItemAccessLogEvent {
  std::optional<std::string> URI;
  std::optional<std::string> serverAddress;
  std::optional<std::string> playbackSessionID;
  // Bits per second as measured while downloading.
  double observedBitrate = -1;
  // Bits per second the variant declares.
  double indicatedBitrate = -1;
  double averageVideoBitrate = -1;
  double averageAudioBitrate = -1;
  std::int64_t numberOfStalls = -1;
  std::int64_t numberOfDroppedVideoFrames = -1;
  std::int64_t numberOfBytesTransferred = -1;
  double durationWatched = -1;
  double startupTime = -1;
};
