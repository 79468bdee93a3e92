#pragma once

#include <string>

// An HLS master playlist with renditions, written into a folder with the ffmpeg command (its
// segments start at time zero, so the WebVTT cues and the media share one timeline):
//   master.m3u8   two variants, "low" (160x120, BANDWIDTH=200000) and "high" (320x240,
//                 BANDWIDTH=500000), each 4 s of video in 1 s segments; audio renditions
//                 "English" (en, DEFAULT=YES, 440 Hz) and "French" (fr, 660 Hz); a subtitle
//                 rendition "English subtitles" (en) with cues "Hello" (0.5-0.9 s),
//                 "World" (2.0-2.8 s) and "Again" (3.1-3.6 s), one WebVTT segment a second.
// Answers false when the ffmpeg command failed.
bool writeHlsRenditionMedia(const std::string& folder);

// The same media, made once per machine and version into /tmp/kavri-hls-renditions-<version>
// (a fresh folder renamed there in one step, reused by every later and concurrent process);
// empty when it could not be made.
std::string sharedHlsRenditionMedia();
