#pragma once

#include <string>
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
  };
  bool opened = false;
  double duration = 0;
  std::string title;
  std::vector<Stream> streams;

  // Opens `path`; `decodeFirstFrame` also decodes the first frame of the first video stream.
  static MediaReadBack read(const std::string& path, bool decodeFirstFrame = false);
};
