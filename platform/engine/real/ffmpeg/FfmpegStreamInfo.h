#pragma once

#include <string>

// What the real engine keeps about the stream behind each asset track it probed (the track's
// engine data): where the stream is in the container and which track of its kind it is.
// The playback library numbers the audio, video and subtitle tracks of a file from 1 in
// container order, which `numberOfKind` matches.
struct FfmpegStreamInfo {
  // The stream's index in the container.
  int streamIndex = -1;
  // 1 for the first stream of the same kind (video, audio, subtitle), 2 for the next...
  int numberOfKind = 0;
  // The FFmpeg codec name ("h264", "aac", "mov_text", "webvtt").
  std::string codecName;
  // The bit rate of the HLS variant a video stream plays (0: not a variant).
  double variantBitrate = 0;
  // A subtitle rendition's own media playlist, which the player loads as a subtitle track of
  // its own; empty otherwise.
  std::string renditionPlaylist;
};
