#pragma once

#include <string>

// The media of the parity scenarios, made with the ffmpeg command on first use into
// /tmp/kavri-parity-media-<version> (a fresh folder renamed there in one step, reused by
// every later and every concurrent process; raise kVersion in the .cpp when a file changes):
//   clip.mp4       3 s of 320x240 video at 25 frames per second, a keyframe every second,
//                  audio "English" (eng, default) and "French" (fra), an embedded English
//                  subtitle "English CC" with cues at 0.5-1.2 s and 1.8-2.5 s, the title
//                  "Parity clip" and the artist "Kavri"; its index comes first (+faststart)
//   clip.mkv       the clip in Matroska, with the titles the MP4 muxer does not keep: audio
//                  "English" and "French", subtitle "English CC"
//   side-en.vtt    WebVTT: "Side one" (0.4-1.0 s), "Side two" (1.6-2.4 s)
//   side-fr.vtt    WebVTT: "Cote un" (0.6-1.4 s)
//   truncated.mp4  the clip cut to its first 55 %: the index states 3 s, the data stops
//                  about half way
//   corrupt.mp4    64 kB of fixed pseudo-random bytes
//   hls/index.m3u8 the clip's video and English audio as an HLS rendition of 1 s segments
//   joined/index.m3u8  the HLS rendition (3 s), an EXT-X-DISCONTINUITY, and 2 s of another
//                  encoding whose timestamps start again (color bars, a tone)
//   renditions/master.m3u8  an HLS master playlist with audio and subtitle renditions and two
//                  variants (see HlsRenditionMedia.h)
// A failure to make them fails the calling test.
class ParityMedia {
 public:
  static const ParityMedia& get();

  std::string directory;  // no trailing slash
  std::string path(const std::string& name) const { return directory + "/" + name; }
};
