/*
 * Makes image input for tests: a bitmap filled with one colour, and the JPEG bytes of a bitmap.
 * The encoder takes one frame through the codec libraries: RGB is converted to planar YUV, sent,
 * flushed and read back as a single packet, which becomes the result.
 */
#include "tests/support/TestImages.h"

#include <cstring>
#include <stdexcept>

#include "platform/UIKit/ImageCodecLibraries.h"

CGBitmap solidBitmap(int width, int height, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue) {
  CGBitmap bitmap = CGBitmap::make(width, height);
  // Pixels are packed as three bytes each: a 2 by 1 bitmap has 6 bytes, and the loop stops at 0
  // and 3.
  for (std::size_t i = 0; i < bitmap.pixels.size(); i += 3) {
    bitmap.pixels[i] = red;
    bitmap.pixels[i + 1] = green;
    bitmap.pixels[i + 2] = blue;
  }
  return bitmap;
}

NSData jpegData(const CGBitmap& bitmap) {
  // The libraries the platform opens for its own codec, so that the tests start without them
  // too.
  const ImageCodecLibraries* libraries = ImageCodecLibraries::get();
  if (!libraries) throw std::runtime_error("no image codec libraries");
  const auto& av = *libraries;
  const AVCodec* codec = av.avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* context = av.avcodec_alloc_context3(codec);
  context->width = bitmap.width;
  context->height = bitmap.height;
  // 4:4:4 keeps a colour sample for each pixel, so sharp colour edges are not blurred by
  // subsampling.
  context->pix_fmt = AV_PIX_FMT_YUVJ444P;
  context->time_base = AVRational{1, 25};
  // Makes the encoder work to a fixed quality, read from global_quality in lambda units, and not
  // to a bit rate.
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * 1;
  if (av.avcodec_open2(context, codec, nullptr) < 0) throw std::runtime_error("no JPEG encoder");
  AVFrame* frame = av.av_frame_alloc();
  frame->format = context->pix_fmt;
  frame->width = bitmap.width;
  frame->height = bitmap.height;
  frame->quality = context->global_quality;
  av.av_frame_get_buffer(frame, 0);
  // Source and target have the same size, so this only converts the pixel format.
  SwsContext* scale =
      av.sws_getContext(bitmap.width, bitmap.height, AV_PIX_FMT_RGB24, bitmap.width, bitmap.height,
                        AV_PIX_FMT_YUVJ444P, SWS_POINT, nullptr, nullptr, nullptr);
  const std::uint8_t* source[4] = {bitmap.pixels.data(), nullptr, nullptr, nullptr};
  // Bytes per row, without padding: a width of 640 gives 1920.
  int sourceStride[4] = {bitmap.width * 3, 0, 0, 0};
  av.sws_scale(scale, source, sourceStride, 0, bitmap.height, frame->data, frame->linesize);
  AVPacket* packet = av.av_packet_alloc();
  av.avcodec_send_frame(context, frame);
  // A null frame marks the end of the input, so the encoder hands out anything it still holds.
  av.avcodec_send_frame(context, nullptr);
  NSData data;
  // If no packet comes, the result stays empty.
  if (av.avcodec_receive_packet(context, packet) == 0) {
    data.assign(packet->data, packet->data + packet->size);
  }
  av.av_packet_free(&packet);
  av.sws_freeContext(scale);
  av.av_frame_free(&frame);
  av.avcodec_free_context(&context);
  return data;
}
