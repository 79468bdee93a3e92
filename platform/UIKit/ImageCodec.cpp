/*
 * Converts between image file bytes and packed RGB bitmaps. Decoding picks a codec from the
 * leading bytes, decodes a single frame and converts its pixels to RGB24; encoding copies the
 * bitmap into a frame and runs the PNG encoder on it. Both directions open their codec through
 * openCodec and first check that the libraries could be loaded, since the helpers and the deleters
 * call through that table unchecked. FFmpeg objects are held by unique_ptr, so each early return
 * frees them.
 */
#include "platform/UIKit/ImageCodec.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/UIKit/ImageCodecLibraries.h"

namespace {

// Only called once the libraries are open (decodeImage and encodePNG check first).
const ImageCodecLibraries& av() {
  return *ImageCodecLibraries::get();
}

// At this limit an RGB bitmap takes 16384 * 16384 * 3 = 805306368 bytes, which still fits in an
// int.
constexpr int kMaxSide = 16384;

// FFmpeg's free functions for contexts, frames and packets take the address of the pointer and
// null it; here that is the deleter's own copy.
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { av().avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av().av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av().av_packet_free(&packet); }
};
struct ScaleDeleter {
  void operator()(SwsContext* context) const { av().sws_freeContext(context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// The length is checked before the comparison, so short data is never read past its end: "WEBP" at
// offset 8 needs at least 12 bytes.
bool startsWith(const NSData& data, std::string_view signature, std::size_t offset = 0) {
  return data.size() >= offset + signature.size() &&
         std::memcmp(data.data() + offset, signature.data(), signature.size()) == 0;
}

AVCodecID codecFor(const NSData& data) {
  if (startsWith(data, "\x89PNG\r\n\x1a\n")) return AV_CODEC_ID_PNG;
  if (startsWith(data, "\xff\xd8\xff")) return AV_CODEC_ID_MJPEG;
  if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a")) return AV_CODEC_ID_GIF;
  if (startsWith(data, "BM")) return AV_CODEC_ID_BMP;
  // RIFF is a container for other formats too, such as WAV, so the form type at byte 8 has to
  // match as well.
  if (startsWith(data, "RIFF") && startsWith(data, "WEBP", 8)) return AV_CODEC_ID_WEBP;
  return AV_CODEC_ID_NONE;
}

// Null at any failure, including a codec the library was built without. `configure` runs before
// avcodec_open2 because an encoder needs its size and pixel format when it is opened; `argument`
// carries the data that a plain function pointer cannot capture.
CodecContext openCodec(const AVCodec* codec, void (*configure)(AVCodecContext*, const void*),
                       const void* argument) {
  if (!codec) return nullptr;
  CodecContext context(av().avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  if (configure) configure(context.get(), argument);
  if (av().avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

Frame decodeFrame(AVCodecID id, const NSData& data) {
  auto context = openCodec(av().avcodec_find_decoder(id), nullptr, nullptr);
  Packet packet(av().av_packet_alloc());
  Frame frame(av().av_frame_alloc());
  if (!context || !packet || !frame) return nullptr;
  // The decoders read a little past the end of the packet: give them zeroed padding.
  std::vector<std::uint8_t> padded(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(padded.data(), data.data(), data.size());
  // The packet only points at the vector and holds no reference to it, so av_packet_free leaves
  // this memory alone.
  packet->data = padded.data();
  packet->size = static_cast<int>(data.size());
  if (av().avcodec_send_packet(context.get(), packet.get()) < 0) return nullptr;
  // A null packet marks the end of the input, so a decoder that holds frames back hands out the
  // one it has.
  av().avcodec_send_packet(context.get(), nullptr);
  if (av().avcodec_receive_frame(context.get(), frame.get()) < 0) return nullptr;
  return frame;
}

}  // namespace

std::optional<CGBitmap> decodeImage(const NSData& data) {
  if (!ImageCodecLibraries::get()) return std::nullopt;
  const AVCodecID id = codecFor(data);
  // The size is later cast to int for the packet; half the int range leaves ample room for the
  // padding.
  if (id == AV_CODEC_ID_NONE || data.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
    return std::nullopt;
  }
  Frame frame = decodeFrame(id, data);
  if (!frame || frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide ||
      frame->height > kMaxSide) {
    return std::nullopt;
  }
  // Source and destination have the same size, so only the pixel format changes and the simplest
  // filter, SWS_POINT, is enough.
  std::unique_ptr<SwsContext, ScaleDeleter> scale(av().sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
      frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scale) return std::nullopt;
  CGBitmap bitmap = CGBitmap::make(frame->width, frame->height);
  std::uint8_t* destination[4] = {bitmap.pixels.data(), nullptr, nullptr, nullptr};
  // The bitmap's rows are packed without gaps, at 3 bytes a pixel.
  int destinationStride[4] = {frame->width * 3, 0, 0, 0};
  // sws_scale returns the number of rows written; any other count than the full height is a
  // failure.
  if (av().sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, destination,
                     destinationStride) != frame->height) {
    return std::nullopt;
  }
  return bitmap;
}

std::optional<NSData> encodePNG(const CGBitmap& bitmap) {
  if (!ImageCodecLibraries::get()) return std::nullopt;
  // The pixel count must match the size exactly, because the row copies below rely on it. The cast
  // makes the product a size_t before it can overflow an int.
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > kMaxSide ||
      bitmap.height > kMaxSide ||
      bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 3) {
    return std::nullopt;
  }
  auto context = openCodec(
      av().avcodec_find_encoder(AV_CODEC_ID_PNG),
      [](AVCodecContext* c, const void* argument) {
        const auto& image = *static_cast<const CGBitmap*>(argument);
        c->width = image.width;
        c->height = image.height;
        c->pix_fmt = AV_PIX_FMT_RGB24;
        // An encoder expects a time base even though a single image has no timing.
        c->time_base = AVRational{1, 1};
      },
      &bitmap);
  Frame frame(av().av_frame_alloc());
  Packet packet(av().av_packet_alloc());
  if (!context || !frame || !packet) return std::nullopt;
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = bitmap.width;
  frame->height = bitmap.height;
  // Allocates by the format, width and height, which therefore have to be set first.
  if (av().av_frame_get_buffer(frame.get(), 0) < 0) return std::nullopt;
  // Copied row by row because the frame may pad its rows: 5 pixels take 15 bytes, while linesize
  // can be larger.
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                bitmap.at(0, y), static_cast<std::size_t>(bitmap.width) * 3);
  }
  if (av().avcodec_send_frame(context.get(), frame.get()) < 0) return std::nullopt;
  av().avcodec_send_frame(context.get(), nullptr);
  if (av().avcodec_receive_packet(context.get(), packet.get()) < 0) return std::nullopt;
  // Copies the bytes out before the packet is freed on return.
  return NSData(packet->data, packet->data + packet->size);
}
