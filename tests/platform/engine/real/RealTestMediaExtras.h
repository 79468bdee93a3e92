#pragma once

#include <string>

// Test media beyond RealTestMedia's clip and bad files, for the probe, export and image
// tests: made with the ffmpeg command on first use. CTest runs each test in its own process,
// so the files are made once per machine and version of this list: into a fresh folder that
// is then renamed to /tmp/kavri-media-extras-<version> in one step, which every later process
// (and every concurrent one that loses the race) reuses. Raise kVersion in the .cpp whenever
// the files change. Tests never write into the folder.
struct RealTestMediaExtras {
  std::string directory;
  // Matroska, 4 s: 320x240 H.264 video, two AAC tracks titled "English Stereo" ("eng") and
  // "Version française" ("fre"), a WebVTT subtitle track titled "Deutsch" ("ger"); no title.
  std::string titledClip;
  // MP4, 35 s: tiny H.264 video (64x48, 10 fps) and one AAC track, for what only long media
  // does.
  std::string longClip;
  // M4A, 2 s of AAC audio with cover (the PNG below), title "Cover song", artist
  // "Kavri Tests".
  std::string audioWithArtwork;
  // A 64x48 test picture as PNG and as JPEG.
  std::string png;
  std::string jpeg;

  // The media, made on first call; aborts the process when the ffmpeg command fails.
  static const RealTestMediaExtras& get();
};
