#pragma once

#include <string>

// Shared test media for every real-engine test (probe, export, URL loading and playback),
// made with the ffmpeg command on first use. CTest runs each test in its own process, so the
// files are made once per machine and version of this list: into a fresh folder that is then
// renamed to /tmp/kavri-generated-media-<version> in one step, which every later process (and
// every concurrent one that loses the race) reuses. Change kVersion in the .cpp whenever the
// files change. Small on purpose so the suite stays fast. Tests never write into the folder.
//
//   const auto& media = GeneratedMedia::get();
//   auto asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(media.clip));
//
// Any test binary of the real engine may include this header; the files are described next
// to each path.
struct GeneratedMedia {
  // The folder holding everything below.
  std::string directory;
  // MP4, 4 s: H.264 video 320x240 at 25 fps (a keyframe every second), two AAC audio tracks
  // ("eng" 440 Hz, default; "fra" 880 Hz), an embedded mov_text subtitle track ("eng") with
  // the cues of `subtitles`, and title "Test clip", artist "Kavri Tests".
  std::string clip;
  // Matroska, 4 s: the same video and audio with titled tracks ("English Stereo",
  // "Version française"), a WebVTT subtitle track ("ger", titled "Deutsch") and no title.
  std::string titledClip;
  // MP4, 35 s: tiny H.264 video (64x48) and one AAC track, for what only long media does.
  std::string longClip;
  // M4A, 2 s of AAC audio with a PNG cover picture (artwork), title "Cover song".
  std::string audioWithArtwork;
  // WebVTT with three cues: "First cue" 0.5-1.5 s, "Second cue" 2-3 s, "Third cue" 3.2-3.8 s.
  std::string subtitles;
  // The cover picture of `audioWithArtwork` (PNG, 64x48) and a JPEG of the same size.
  std::string png;
  std::string jpeg;
  // 64 KiB of random bytes named .mp4.
  std::string corrupt;
  // The first half of `clip` (its index, at the end, is missing).
  std::string truncated;
  // A JSON text named .mov: no container FFmpeg knows.
  std::string unsupported;
  // A path in `directory` that does not exist.
  std::string missing;

  // The media, made on first call; aborts the process when the ffmpeg command fails.
  static const GeneratedMedia& get();
};
