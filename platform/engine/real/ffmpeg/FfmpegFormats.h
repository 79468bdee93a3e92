#pragma once

#include <cstdint>
#include <cstring>

// The container and subtitle formats the real engine lets FFmpeg read ("format_whitelist"):
// what a video player plays. Others stay closed, above all those whose readers take a whole
// file into memory and inflate it there: the game-music reader (libgme) turned a 1 MB gzip
// body into 1 GB, whatever the server called it. A nested reader (an HLS segment's) has the
// same list.
namespace FfmpegFormats {

inline constexpr const char* kReadable =
    "mov,matroska,mpegts,hls,dash,flv,avi,asf,mpeg,mpegvideo,m4v,h264,hevc,mp3,aac,ac3,eac3,"
    "dts,truehd,flac,wav,w64,aiff,caf,ogg,loas,webvtt,srt,ass,microdvd,sami,subviewer,mpl2,"
    "vplayer,lrc,mjpeg,image2,png_pipe,jpeg_pipe,webp_pipe";

// The most of a subtitle file the player reads (a film's subtitles are some 100 KB). FFmpeg's
// readers of the text formats below take the whole file into memory as they open it, every cue
// a packet of its own (1 GB of WebVTT took 4 GB): a file of theirs is given up past this.
inline constexpr std::uint64_t kMaxTextFile = 16ULL * 1024 * 1024;

// Whether `name` (an AVInputFormat's) is one of the text subtitle formats read whole.
inline bool readsWholeText(const char* name) {
  for (const char* text :
       {"webvtt", "srt", "ass", "microdvd", "sami", "subviewer", "mpl2", "vplayer", "lrc"}) {
    if (name && std::strcmp(name, text) == 0) return true;
  }
  return false;
}

}  // namespace FfmpegFormats
