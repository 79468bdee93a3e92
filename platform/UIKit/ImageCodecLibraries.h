#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

// The FFmpeg functions the image codec calls, opened at its first use rather than at the
// start of the process: libavcodec alone brings about a hundred shared libraries, which a
// process that never decodes an image (or starts on the simulated engine and decodes one
// late) should not load before its first statement. The libraries are the ones the project
// was built against (same major versions). Safe to call from any thread.
struct ImageCodecLibraries {
  // The functions, or null when the libraries cannot be opened (the codec then decodes and
  // encodes nothing). Opened once; later calls answer the same table.
  static const ImageCodecLibraries* get();

  decltype(&::av_log_set_level) av_log_set_level;
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer;
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_find_encoder) avcodec_find_encoder;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_send_frame) avcodec_send_frame;
  decltype(&::avcodec_receive_packet) avcodec_receive_packet;
  decltype(&::sws_getContext) sws_getContext;
  decltype(&::sws_scale) sws_scale;
  decltype(&::sws_freeContext) sws_freeContext;
};
