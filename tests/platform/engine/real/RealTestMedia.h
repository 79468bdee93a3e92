#pragma once

#include <string>

// Small media files made with the ffmpeg command on first use. CTest runs each test in its
// own process, so they are made once per machine and version of this list: into a fresh
// folder renamed to /tmp/kavri-real-test-media-<version> in one step, which every later (and
// every concurrent, losing) process reuses. Raise kVersion in the .cpp when the files change.
// Tests never write into the folder.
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
};
