#pragma once

#include <string>

// Small media files made with the ffmpeg command, once per test binary, in a temporary
// directory removed at exit:
//   clip: 4 s of 320x240 video at 25 frames per second with a keyframe every second, two
//         audio tracks (eng, fra) and an embedded English subtitle shown from 0.5 s to 1.5 s;
//   streamable: the clip with its index first, playable over HTTP without range requests;
//   sideloaded WebVTT: "Hello from the side" (0.5-1.5 s), "Second side line" (2-3 s);
//   corrupt: random bytes named .mp4; truncated: the first half of the clip (its index is at
//   the end, so it is lost); text: a plain text file named .mp4.
// A failure to make them fails the calling test with the command's exit status.
class RealTestMedia {
 public:
  static const RealTestMedia& get();

  static constexpr double kClipSeconds = 4.0;
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 240;

  std::string directory;
  std::string clip;
  std::string streamable;
  std::string sideloadedVtt;
  std::string corrupt;
  std::string truncated;
  std::string text;
  std::string missing;

 private:
  RealTestMedia() = default;
};
