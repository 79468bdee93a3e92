#pragma once

#include <string>
#include <utility>
#include <vector>

// What libavformat reads back from a media file, for checking what the engine wrote.
struct MediaReadBack {
  struct Stream {
    std::string type;  // "video", "audio", "subtitle"...
    std::string codec;
    std::string language;
    int width = 0;
    int height = 0;
    // The middle pixel of the first decoded video frame (RGB); empty for other streams.
    std::vector<int> firstPixel;
    // With `timing`: the earliest presentation time of the stream's packets (seconds), -1
    // without any, and the stream's packets in order of reading as (start, end) seconds (timed text without the
    // empty samples between cues).
    double firstTime = -1;
    std::vector<std::pair<double, double>> packets;
    // The track's name in an MPEG-4 file (its user data's "name" box), which FFmpeg's reader
    // does not read.
    std::string name;
  };
  bool opened = false;
  double duration = 0;
  std::string title;
  std::vector<Stream> streams;

  // Opens `path`; `decodeFirstFrame` also decodes the first frame of the first video stream.
  static MediaReadBack read(const std::string& path, bool decodeFirstFrame = false);
  // The same with every stream's packet times and the MPEG-4 track names.
  static MediaReadBack readWithTiming(const std::string& path);
};
