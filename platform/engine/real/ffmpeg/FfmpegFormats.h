#pragma once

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

}  // namespace FfmpegFormats
