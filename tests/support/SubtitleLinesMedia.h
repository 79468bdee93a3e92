#pragma once

#include <string>

// Media whose subtitles can be told apart on the picture: a black picture, and subtitle lines
// of very different widths, so that a reader of the drawn picture (SubtitlePicture.h) knows
// which line is shown. Made with the ffmpeg command, once per machine and version, into
// /tmp/kavri-subtitle-lines-<version> (a fresh folder renamed there in one step, reused by
// every later and concurrent process).
//
//   picture.mp4   4 s of black 320x240 video at 25 frames per second, a 440 Hz tone;
//   en.vtt        "ENGLISH LINE ENGLISH LINE" from 0 to 1.9 s and from 2 to 3.9 s;
//   fr.vtt        "FR" at the same times;
//   master.m3u8   an HLS master playlist of the same picture in MPEG-TS segments of 1 s as the
//                 ffmpeg command writes them (its clock starts at 1.4 s: audio at 1.40 s, the
//                 first picture at 1.48 s), audio renditions "English" (en, DEFAULT=YES) and
//                 "French" (fr), and WebVTT subtitle renditions "English" (en) and "French"
//                 (fr) with the two lines above, mapped to that clock with X-TIMESTAMP-MAP
//                 (MPEGTS:126000, LOCAL:0), so that their first cue starts with the audio.
struct SubtitleLinesMedia {
  std::string folder;
  std::string picture;
  std::string englishVtt;
  std::string frenchVtt;
  std::string master;  // file name within the folder

  static constexpr const char* kEnglishLine = "ENGLISH LINE ENGLISH LINE";
  static constexpr const char* kFrenchLine = "FR";
  // Where the MPEG-TS clock of the HLS segments starts (the ffmpeg command's default delay).
  static constexpr double kClockStart = 1.4;
  static constexpr double kSeconds = 4.0;

  // The media, made on first use; `folder` is empty when the ffmpeg command failed.
  static const SubtitleLinesMedia& shared();
};
