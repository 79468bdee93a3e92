/*
 * Opens a media file with libavformat and copies its title, duration and stream descriptions into
 * plain values, so that tests can check them without touching FFmpeg's types. The reading goes
 * from the container's header to its streams, and then, on request, to one decoded picture of the
 * first video stream. That decoding comes last because it consumes packets from the same demuxer
 * context. The context is closed before the result is returned, and a file that can't be opened or
 * analysed gives a result whose `opened` is false.
 */
#include "tests/platform/engine/real/ffmpeg/MediaReadBack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A missing tag and a tag with an empty value both come back as "", so callers can't tell them
// apart.
std::string tagOf(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// The middle pixel of the first frame of stream `index`, as RGB.
std::vector<int> firstPixel(AVFormatContext* context, int index) {
  const AVCodecParameters* parameters = context->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  // Leaving here needs no cleanup, since nothing has been allocated yet.
  if (!codec) return {};
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, parameters);
  std::vector<int> pixel;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (avcodec_open2(decoder, codec, nullptr) >= 0) {
    bool done = false;
    while (!done && av_read_frame(context, packet) >= 0) {
      // A decoder may take a packet without giving a frame yet, as when it reorders pictures; the
      // receive then fails and the loop feeds it the next packet.
      if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0 &&
          avcodec_receive_frame(decoder, frame) >= 0) {
        done = true;
      }
      // The packet's data must be released on every pass, also for packets of other streams,
      // before the next read reuses it.
      av_packet_unref(packet);
    }
    // At the end of the file a null packet drains the decoder, which brings out a frame it was
    // still holding back, for example in a video of a single picture.
    if (!done && avcodec_send_packet(decoder, nullptr) >= 0 &&
        avcodec_receive_frame(decoder, frame) >= 0) {
      done = true;
    }
    if (done) {
      // Source and target sizes are equal, so this converts only the pixel format and does not
      // blend neighbouring pixels.
      SwsContext* scale = sws_getContext(
          frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
          frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
      std::uint8_t* planes[1] = {rgb.data()};
      int strides[1] = {frame->width * 3};
      sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(scale);
      // Rows are packed at three bytes per pixel, without padding. For a 64x48 frame the middle is
      // row 24, column 32: (24 * 64 + 32) * 3 = 4704.
      const std::size_t at =
          (static_cast<std::size_t>(frame->height / 2) * frame->width + frame->width / 2) * 3;
      pixel = {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  return pixel;
}

}  // namespace

MediaReadBack MediaReadBack::read(const std::string& path, bool decodeFirstFrame) {
  MediaReadBack result;
  AVFormatContext* context = nullptr;
  // The "file:" prefix keeps a colon in the path from being read as a protocol name. On failure
  // libavformat frees the context itself, so there is nothing to close.
  if (avformat_open_input(&context, ("file:" + path).c_str(), nullptr, nullptr) < 0) return result;
  if (avformat_find_stream_info(context, nullptr) < 0) {
    avformat_close_input(&context);
    return result;
  }
  result.opened = true;
  // libavformat counts in units of 1 / AV_TIME_BASE second; an unknown duration is a negative
  // marker and becomes 0.
  result.duration =
      context->duration > 0 ? static_cast<double>(context->duration) / AV_TIME_BASE : 0;
  result.title = tagOf(context->metadata, "title");
  int firstVideo = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    Stream s;
    const char* type = av_get_media_type_string(stream->codecpar->codec_type);
    s.type = type ? type : "unknown";
    s.codec = avcodec_get_name(stream->codecpar->codec_id);
    s.language = tagOf(stream->metadata, "language");
    s.width = stream->codecpar->width;
    s.height = stream->codecpar->height;
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && firstVideo < 0) {
      firstVideo = static_cast<int>(i);
    }
    result.streams.push_back(s);
  }
  if (decodeFirstFrame && firstVideo >= 0) {
    // Every stream was pushed in order, so the same index is valid in the context and in the
    // result.
    result.streams[firstVideo].firstPixel = firstPixel(context, firstVideo);
  }
  avformat_close_input(&context);
  return result;
}
