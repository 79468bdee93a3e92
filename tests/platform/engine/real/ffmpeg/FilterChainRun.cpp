/*
 * Sends one square picture of a single colour through an FFmpeg filter chain and returns the
 * colour of the middle pixel as red, green and blue. The chain is set between a buffer source and
 * a buffer sink, the graph is configured, and only then is the frame pushed in and the result
 * pulled out. A failing filter step, such as a chain that doesn't parse, gives an empty optional.
 */
#include "tests/platform/engine/real/ffmpeg/FilterChainRun.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

std::optional<std::array<int, 3>> runFilterChain(const std::string& chain,
                                                 const std::array<std::uint8_t, 3>& rgb, int size) {
  // The graph owns the filter contexts created in it, so source and sink are plain pointers that
  // stay valid only as long as it does.
  std::unique_ptr<AVFilterGraph, void (*)(AVFilterGraph*)> graph(
      avfilter_graph_alloc(), [](AVFilterGraph* g) { avfilter_graph_free(&g); });
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  const std::string args = "video_size=" + std::to_string(size) + "x" + std::to_string(size) +
                           ":pix_fmt=rgb24:time_base=1/25:pixel_aspect=1/1";
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(),
                                   nullptr, graph.get()) < 0 ||
      avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, graph.get()) < 0) {
    return std::nullopt;
  }
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  // The names are seen from the chain: the source's output feeds its "in", and its "out" feeds the
  // sink. They are copied with av_strdup because avfilter_inout_free releases them.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  // Forces the result back to packed RGB, whatever format the chain ends in, so that it can be
  // read as three bytes a pixel.
  const std::string description = chain + ",format=rgb24";
  const int parsed =
      avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs, &outputs, nullptr);
  // Parsing may leave unlinked ends in both lists, so they are freed before its result is looked
  // at.
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0) return std::nullopt;

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  frame->width = size;
  frame->height = size;
  frame->format = AV_PIX_FMT_RGB24;
  frame->pts = 0;
  // Allocates from the size and format set above, which must therefore come first.
  if (av_frame_get_buffer(frame.get(), 0) < 0) return std::nullopt;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Rows are reached through linesize, as padding can make them longer than size * 3 bytes.
      std::copy(rgb.begin(), rgb.end(), frame->data[0] + y * frame->linesize[0] + x * 3);
    }
  }
  // The null frame marks the end of the stream, so filters that hold frames back give them out.
  if (av_buffersrc_add_frame(source, frame.get()) < 0 ||
      av_buffersrc_add_frame(source, nullptr) < 0)
    return std::nullopt;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> out(av_frame_alloc(),
                                                   [](AVFrame* f) { av_frame_free(&f); });
  if (av_buffersink_get_frame(sink, out.get()) < 0) return std::nullopt;
  // With size 16 this is row 8, column 8: 8 * linesize + 24 bytes in. The chain must leave the
  // picture large enough to contain that pixel.
  const std::uint8_t* p = out->data[0] + (size / 2) * out->linesize[0] + (size / 2) * 3;
  return std::array<int, 3>{p[0], p[1], p[2]};
}
