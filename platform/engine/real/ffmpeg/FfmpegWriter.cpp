/*
 * Runs one export: opens the source, plans each input stream, writes the header, then pushes
 * packets through until the end and closes with the trailer. Each input stream has a plan at its
 * own index, which sends its packets to be dropped, copied, converted as text, or decoded,
 * filtered and encoded. Output streams must all exist before the header is written, and buffered
 * frames must be flushed before the trailer. Steps return false to end the run; the stop flag and
 * the shared error then decide the result.
 */
#include "platform/engine/real/ffmpeg/FfmpegWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegInput.h"
#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"
#include "platform/engine/real/ffmpeg/LanguageTags.h"
#include "platform/engine/real/hls/HlsSubtitleDocument.h"
#include "platform/engine/real/hls/HlsSubtitleSegments.h"
#include "platform/net/HttpLayerLoad.h"

namespace {

// Deleters for the owning pointers below. FFmpeg's free functions take the address of the pointer
// so that they can null it; here they null only the parameter's copy, which is enough because the
// unique_ptr gives up its own.
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct GraphFree {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Graph = std::unique_ptr<AVFilterGraph, GraphFree>;

// The buffer starts zeroed and has the size FFmpeg asks for, so the text is terminated whatever
// the code; an unknown code gets FFmpeg's generic message.
std::string ffmpegText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

// What happens to one input stream.
struct StreamPlan {
  // Skip is the default, so a stream that planning passes over has its packets read and dropped.
  // The planners set another kind only as their last step, once the output stream is ready.
  enum class Kind { Skip, Copy, FilterVideo, ConvertText };
  Kind kind = Kind::Skip;
  // Belongs to the output context and is freed with it; null for a skipped stream.
  AVStream* output = nullptr;
  CodecContext decoder;
  CodecContext encoder;
  // A subtitle rendition of an HLS master playlist: its cues, read whole from its playlist and
  // placed on the item's timeline, are written in place of what the reader gives.
  bool fromRendition = false;
  std::vector<HlsSubtitleDocument::Cue> cues;
};

// A cue's text as the payload of a WebVTT cue: what would read as markup is escaped.
std::string webVttPayload(const std::string& text) {
  std::string payload;
  for (char c : text) {
    if (c == '&') {
      payload += "&amp;";
    } else if (c == '<') {
      payload += "&lt;";
    } else if (c == '>') {
      payload += "&gt;";
    } else {
      payload += c;
    }
  }
  return payload;
}

// The decoder, filter graph and encoder of the filtered video stream.
struct VideoChain {
  Graph graph;
  // Both ends are owned by the graph, so they are valid only as long as it is.
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
};

class Writer {
 public:
  // Keeps references only: the job, the flag and the error must outlive the writer.
  Writer(const FfmpegWriteJob& job, const std::atomic<bool>& stop, NSErrorPtr& error)
      : job_(job), stop_(stop), error_(error) {}

  // The muxer context does not close a file opened with avio_open, so the file is closed first and
  // the context, with its streams, freed after. This runs on every outcome and leaves a partly
  // written file on disk.
  ~Writer() {
    if (output_) {
      if (output_->pb) avio_closep(&output_->pb);
      avformat_free_context(output_);
    }
  }

  FfmpegWriteResult run() {
    // The callback lets the input look at the stop flag for itself. If opening fails while the
    // flag is set, the outcome is Stopped, not Failed.
    input_ = FfmpegInput::open(
        job_.source, [this] { return stop_.load(); }, error_);
    if (!input_) return stopped() ? FfmpegWriteResult::Stopped : FfmpegWriteResult::Failed;
    describeSource();
    // The order matters: streams are planned before the header, and rendition cues need that
    // header because it settles the time bases they are written in. The trailer is written only
    // when every step succeeded.
    if (!planOutput() || !openOutput()) return finish();
    if (!writeRenditionCues() || !copyPackets() || !flush()) return finish();
    const int result = av_write_trailer(output_);
    if (result < 0) fail("Finishing the file failed", result);
    return finish();
  }

 private:
  bool stopped() const { return stop_.load(); }

  // Keeps the first error, so a later failure that merely follows from it cannot hide the cause.
  // Returns false so that callers can record and leave in one statement.
  bool fail(const std::string& step, int averror) {
    if (!error_) error_ = FfmpegErrors::exportFailure(step + ": " + ffmpegText(averror) + ".");
    return false;
  }
  bool fail(const std::string& reason) {
    if (!error_) error_ = FfmpegErrors::exportFailure(reason);
    return false;
  }

  // The stop flag wins over everything: an error recorded while stopping is reported as Stopped,
  // and so is a run whose flag was set after its last packet.
  FfmpegWriteResult finish() {
    if (stopped()) return FfmpegWriteResult::Stopped;
    return error_ ? FfmpegWriteResult::Failed : FfmpegWriteResult::Written;
  }

  // Usable only once the input has been opened.
  AVFormatContext* in() const { return input_->context(); }

  // What the item played: its time zero is the media's first presentation time (an MPEG-TS
  // clock starts at 1.4 s, say), which becomes the file's time zero; an HLS master playlist
  // names and tags its renditions (FFmpeg's reader does not always) and gives the cues of its
  // subtitle renditions on their own playlists, mapped to the media's clock.
  void describeSource() {
    // Held in AV_TIME_BASE units, microseconds, so 1.4 s is 1400000. An unknown, zero or negative
    // start leaves the offset at zero, and the timestamps are then not shifted.
    if (in()->start_time != AV_NOPTS_VALUE && in()->start_time > 0) start_ = in()->start_time;
    if (!in()->iformat || std::strcmp(in()->iformat->name, "hls") != 0) return;
    description_ = FfmpegMediaDescription::read(*input_);
  }

  // Searches by stream index, since a description need not hold its streams at the positions the
  // reader uses. Null for a source other than HLS and for a stream the description does not list.
  const FfmpegMediaDescription::Stream* describedStream(unsigned index) const {
    if (!description_) return nullptr;
    for (const auto& stream : description_->streams) {
      if (stream.streamIndex == static_cast<int>(index)) return &stream;
    }
    return nullptr;
  }

  // The cues of a subtitle rendition's playlist on the item's timeline (empty when it cannot
  // be read): through the source's load of the HTTP layer for a network source.
  std::vector<HlsSubtitleDocument::Cue> renditionCues(const std::string& playlist) const {
    const auto& load = input_->networkLoad();
    const std::string url = load ? load->localURLFor(playlist) : playlist;
    const auto segments = HlsSubtitleSegments::read(url, &HlsSubtitleSegments::readLocal);
    // The start is passed in seconds, 1400000 becoming 1.4, so that the cues come back on the
    // timeline whose zero is the file's zero.
    return HlsSubtitleDocument::cues(segments, static_cast<double>(start_) / AV_TIME_BASE);
  }

  // Shared by all three kinds of plan. The stream belongs to the output context, and the codec
  // parameters are left for the caller to fill. The source's metadata is copied first so that the
  // described title and language can replace it.
  AVStream* newOutputStream(const AVStream& from) {
    AVStream* stream = avformat_new_stream(output_, nullptr);
    if (!stream) return nullptr;
    av_dict_copy(&stream->metadata, from.metadata, 0);
    // The names and languages the item described its tracks with. An MPEG-4 file holds a
    // language as three letters ("en" would be lost as undetermined), and a name in the
    // track's name box and in its handler's name, which FFmpeg's reader gives back
    // (Mpeg4TrackNames).
    if (const auto* described = describedStream(static_cast<unsigned>(from.index))) {
      if (described->title) {
        av_dict_set(&stream->metadata, "title", described->title->c_str(), 0);
        av_dict_set(&stream->metadata, "handler_name", described->title->c_str(), 0);
      }
      if (described->language) {
        av_dict_set(&stream->metadata, "language", described->language->c_str(), 0);
      }
      // A null value deletes the entry, so a described stream loses the comment the reader gave
      // it.
      av_dict_set(&stream->metadata, "comment", nullptr, 0);
    }
    // Runs after the described language was set, so both that one and one copied from the source
    // are converted. Where there is no code for the tag, the entry is removed.
    if (const auto* language = av_dict_get(stream->metadata, "language", nullptr, 0)) {
      const auto code = containerCodeForLanguageTag(language->value);
      av_dict_set(&stream->metadata, "language", code ? code->c_str() : nullptr, 0);
    }
    stream->disposition = from.disposition;
    // Only a hint: the muxer may choose another time base when the header is written, which is why
    // packets are rescaled to the stream's value at the moment of writing.
    stream->time_base = from.time_base;
    stream->avg_frame_rate = from.avg_frame_rate;
    stream->sample_aspect_ratio = from.sample_aspect_ratio;
    return stream;
  }

  bool planOutput() {
    int result = avformat_alloc_output_context2(&output_, nullptr, job_.container.c_str(),
                                                job_.outputPath.c_str());
    if (result < 0 || !output_) return fail("The output format cannot be written", result);
    av_dict_copy(&output_->metadata, in()->metadata, 0);
    // One plan for each input stream, at the same index, so that a packet finds its plan by its
    // stream index.
    plans_.resize(in()->nb_streams);
    bool filtered = false;
    bool any = false;
    for (unsigned i = 0; i < in()->nb_streams; ++i) {
      const AVStream& stream = *in()->streams[i];
      const AVCodecParameters& codec = *stream.codecpar;
      // A cover picture is listed as a video stream; without this test it could take the place of
      // the real video in the filter branch.
      if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
      // The query answers 1 for yes, 0 for no and a negative value when the format cannot tell;
      // only a clear yes counts as holdable.
      const bool holdable =
          avformat_query_codec(output_->oformat, codec.codec_id, FF_COMPLIANCE_NORMAL) == 1;
      StreamPlan& plan = plans_[i];
      // There is one filter chain, so only the first video stream goes through it. Further video
      // streams fall to the branches below and are copied if the container can hold them. A
      // failure here ends the export, while a subtitle that cannot be converted is merely left
      // out.
      if (codec.codec_type == AVMEDIA_TYPE_VIDEO && job_.videoFilter && !filtered) {
        if (!planFilteredVideo(stream, plan)) return false;
        // Comes before the tests of what the container can hold, because a rendition's cues are
        // taken from its playlist even if its packets could have been copied.
        filtered = true;
      } else if (const auto* described = describedStream(i);
                 codec.codec_type == AVMEDIA_TYPE_SUBTITLE && described &&
                 described->renditionPlaylist) {
        if (!planTextConversion(stream, plan)) continue;
        plan.fromRendition = true;
        // The packets built from the cues are timed in milliseconds, not in the input stream's
        // time base, and the decoder uses this value to work out the subtitle's time.
        plan.decoder->pkt_timebase = AVRational{1, 1000};
        plan.cues = renditionCues(*described->renditionPlaylist);
      } else if (codec.codec_type == AVMEDIA_TYPE_SUBTITLE && !holdable) {
        if (!planTextConversion(stream, plan)) continue;
      } else if ((codec.codec_type == AVMEDIA_TYPE_VIDEO ||
                  codec.codec_type == AVMEDIA_TYPE_AUDIO ||
                  codec.codec_type == AVMEDIA_TYPE_SUBTITLE) &&
                 holdable) {
        plan.output = newOutputStream(stream);
        if (!plan.output) return fail("Adding a stream failed", AVERROR(ENOMEM));
        result = avcodec_parameters_copy(plan.output->codecpar, &codec);
        if (result < 0) return fail("Copying a stream failed", result);
        // The tag names the codec in the source's container and may mean nothing in this one; zero
        // lets the muxer choose its own.
        plan.output->codecpar->codec_tag = 0;
        plan.kind = StreamPlan::Kind::Copy;
      } else {
        continue;
      }
      any = true;
    }
    if (!any) return fail("The media has no stream that an MPEG-4 file can hold.");
    return true;
  }

  // Decoder, filter graph ("<filter>,format=yuv420p") and encoder for the video stream.
  bool planFilteredVideo(const AVStream& stream, StreamPlan& plan) {
    const AVCodecParameters& codec = *stream.codecpar;
    const AVCodec* decoderCodec = avcodec_find_decoder(codec.codec_id);
    if (!decoderCodec) return fail("The video cannot be decoded", AVERROR_DECODER_NOT_FOUND);
    plan.decoder.reset(avcodec_alloc_context3(decoderCodec));
    avcodec_parameters_to_context(plan.decoder.get(), &codec);
    plan.decoder->pkt_timebase = stream.time_base;
    // Re-encoding is bound by the processor: decode and encode on as many threads as the
    // libraries choose for the machine (the libraries' own default is one).
    plan.decoder->thread_count = 0;
    int result = avcodec_open2(plan.decoder.get(), decoderCodec, nullptr);
    if (result < 0) return fail("The video decoder failed", result);

    video_.graph.reset(avfilter_graph_alloc());
    // A numerator of zero means the pixel shape is unknown; square pixels are assumed then.
    const AVRational aspect =
        codec.sample_aspect_ratio.num ? codec.sample_aspect_ratio : AVRational{1, 1};
    // The source has to be told the shape of the frames it will receive, for example
    // "video_size=1920x1080:pix_fmt=0:time_base=1/90000:pixel_aspect=1/1".
    const std::string arguments =
        "video_size=" + std::to_string(codec.width) + "x" + std::to_string(codec.height) +
        ":pix_fmt=" + std::to_string(plan.decoder->pix_fmt) +
        ":time_base=" + std::to_string(stream.time_base.num) + "/" +
        std::to_string(stream.time_base.den) + ":pixel_aspect=" + std::to_string(aspect.num) + "/" +
        std::to_string(aspect.den);
    result = avfilter_graph_create_filter(&video_.source, avfilter_get_by_name("buffer"), "in",
                                          arguments.c_str(), nullptr, video_.graph.get());
    if (result >= 0) {
      result = avfilter_graph_create_filter(&video_.sink, avfilter_get_by_name("buffersink"), "out",
                                            nullptr, nullptr, video_.graph.get());
    }
    if (result < 0) return fail("The video filter could not be set up", result);
    // The names are seen from outside the described filters: the source's output feeds their open
    // input, "in", and the sink's input takes their open output, "out". Parsing updates both
    // lists, and what is left of them is freed on success and failure alike.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = video_.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = video_.sink;
    const std::string description = *job_.videoFilter + ",format=yuv420p";
    result = avfilter_graph_parse_ptr(video_.graph.get(), description.c_str(), &inputs, &outputs,
                                      nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (result >= 0) result = avfilter_graph_config(video_.graph.get(), nullptr);
    if (result < 0) return fail("The video filter could not be set up", result);

    const AVCodec* encoderCodec = avcodec_find_encoder_by_name("libx264");
    const bool h264 = encoderCodec != nullptr;
    if (!encoderCodec) encoderCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoderCodec) return fail("No video encoder is available", AVERROR_ENCODER_NOT_FOUND);
    plan.encoder.reset(avcodec_alloc_context3(encoderCodec));
    AVCodecContext& encoder = *plan.encoder;
    // Read from the sink, and only after the graph is configured, because a filter that scales,
    // crops or rotates changes the size and pixel shape.
    encoder.width = av_buffersink_get_w(video_.sink);
    encoder.height = av_buffersink_get_h(video_.sink);
    encoder.sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(video_.sink);
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    encoder.thread_count = 0;
    // The guess can fail with 0/1; 25 frames a second then stands in, so that the encoder never
    // gets an invalid rate.
    AVRational rate = av_guess_frame_rate(in(), const_cast<AVStream*>(&stream), nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    encoder.framerate = rate;
    // With a sink time base of 1/90000 and 25 frames a second, libx264 keeps 1/90000, while the
    // MPEG-4 encoder gets 1/25, as 90000 is above 65535.
    encoder.time_base = av_buffersink_get_time_base(video_.sink);
    // MPEG-4 part 2 cannot express finer time bases.
    if (!h264 && encoder.time_base.den > 65535) encoder.time_base = av_inv_q(rate);
    // Such containers store the codec's headers once, apart from the packets. The flag must be set
    // before the encoder is opened, which is when those headers are made.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
      encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    if (h264) {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", "18", 0);
    } else {
      // Fixed quantizer 3 in place of a bit rate; FFmpeg wants it scaled to its lambda units.
      encoder.flags |= AV_CODEC_FLAG_QSCALE;
      encoder.global_quality = FF_QP2LAMBDA * 3;
    }
    result = avcodec_open2(&encoder, encoderCodec, &options);
    av_dict_free(&options);
    if (result < 0) return fail("The video encoder failed", result);

    plan.output = newOutputStream(stream);
    if (!plan.output) return fail("Adding a stream failed", AVERROR(ENOMEM));
    result = avcodec_parameters_from_context(plan.output->codecpar, &encoder);
    if (result < 0) return fail("The video encoder failed", result);
    plan.output->time_base = encoder.time_base;
    plan.output->avg_frame_rate = rate;
    plan.output->sample_aspect_ratio = encoder.sample_aspect_ratio;
    plan.kind = StreamPlan::Kind::FilterVideo;
    return true;
  }

  // Text subtitles the container cannot hold as they are become MP4 timed text. False (the
  // stream is left out) for bitmap subtitles and anything that cannot be converted.
  bool planTextConversion(const AVStream& stream, StreamPlan& plan) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream.codecpar->codec_id);
    if (!descriptor || !(descriptor->props & AV_CODEC_PROP_TEXT_SUB)) return false;
    const AVCodec* decoderCodec = avcodec_find_decoder(stream.codecpar->codec_id);
    const AVCodec* encoderCodec = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
    if (!decoderCodec || !encoderCodec ||
        avformat_query_codec(output_->oformat, AV_CODEC_ID_MOV_TEXT, FF_COMPLIANCE_NORMAL) != 1) {
      return false;
    }
    plan.decoder.reset(avcodec_alloc_context3(decoderCodec));
    avcodec_parameters_to_context(plan.decoder.get(), stream.codecpar);
    plan.decoder->pkt_timebase = stream.time_base;
    if (avcodec_open2(plan.decoder.get(), decoderCodec, nullptr) < 0) return false;
    plan.encoder.reset(avcodec_alloc_context3(encoderCodec));
    plan.encoder->time_base = AVRational{1, 1000};
    // The decoder describes its text styles in this header and the encoder reads it when it opens,
    // so it is copied between the two opens. The extra zeroed byte terminates it, and it comes
    // from FFmpeg's allocator because the encoder context frees it.
    if (plan.decoder->subtitle_header_size > 0) {
      plan.encoder->subtitle_header =
          static_cast<std::uint8_t*>(av_mallocz(plan.decoder->subtitle_header_size + 1));
      if (!plan.encoder->subtitle_header) return false;
      std::copy(plan.decoder->subtitle_header,
                plan.decoder->subtitle_header + plan.decoder->subtitle_header_size,
                plan.encoder->subtitle_header);
      plan.encoder->subtitle_header_size = plan.decoder->subtitle_header_size;
    }
    if (avcodec_open2(plan.encoder.get(), encoderCodec, nullptr) < 0) return false;
    plan.output = newOutputStream(stream);
    if (!plan.output) return false;
    if (avcodec_parameters_from_context(plan.output->codecpar, plan.encoder.get()) < 0) {
      return false;
    }
    plan.output->time_base = plan.encoder->time_base;
    plan.kind = StreamPlan::Kind::ConvertText;
    return true;
  }

  bool openOutput() {
    // "file:" keeps every character of the path a path.
    int result = avio_open(&output_->pb, ("file:" + job_.outputPath).c_str(), AVIO_FLAG_WRITE);
    if (result < 0) return fail("The file could not be created", result);
    AVDictionary* options = nullptr;
    // Has the muxer move the index to the front of the file, which it does while writing the
    // trailer.
    if (job_.fastStart) av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(output_, &options);
    av_dict_free(&options);
    if (result < 0) return fail("The file could not be started", result);
    return true;
  }

  // Expects the packet with its original timestamps, as it subtracts the media's start itself; it
  // must run before they are shifted.
  void reportProgress(const AVPacket& packet) {
    if (!job_.progress || packet.pts == AV_NOPTS_VALUE || in()->duration <= 0) return;
    const AVStream& stream = *in()->streams[packet.stream_index];
    const std::int64_t start = in()->start_time == AV_NOPTS_VALUE ? 0 : in()->start_time;
    const std::int64_t at = av_rescale_q(packet.pts, stream.time_base, AV_TIME_BASE_Q) - start;
    const std::int64_t percent = at * 100 / in()->duration;
    const double seconds = static_cast<double>(in()->duration) / AV_TIME_BASE;
    // A jump reports each tenth it passed: in a 20 s file a packet at 7 s is 35 percent, so 10, 20
    // and 30 are reported and 40 is next. Packets that lie further back report nothing, and 100 is
    // never sent.
    while (percent >= nextPercent_ && nextPercent_ < 100) {
      job_.progress(nextPercent_, seconds);
      nextPercent_ += 10;
    }
  }

  // Writes `packet`, timed in `base`, to the plan's output stream (taking its data).
  bool write(AVPacket* packet, const StreamPlan& plan, AVRational base) {
    // Uses the time base the output stream has now, after the header. The position is cleared
    // because it was an offset in the source.
    av_packet_rescale_ts(packet, base, plan.output->time_base);
    packet->stream_index = plan.output->index;
    packet->pos = -1;
    const int result = av_interleaved_write_frame(output_, packet);
    if (result < 0) return fail("Writing the file failed", result);
    return true;
  }

  bool copyPackets() {
    Packet packet(av_packet_alloc());
    while (!stopped()) {
      int result = input_->readPacket(packet.get());
      if (result == AVERROR_EOF) return true;
      if (result < 0) {
        // A stop can interrupt a read, which then fails; that is no read error and is not recorded
        // as one.
        if (stopped()) return false;
        if (!error_) error_ = FfmpegErrors::forReadFailure(result, job_.source, input_->timedOut());
        return false;
      }
      reportProgress(*packet);
      const AVStream& stream = *in()->streams[packet->stream_index];
      if (start_ > 0) {
        // The offset is converted to the stream's own units: 1.4 s is 126000 at 1/90000, so a
        // packet at 126000 lands on 0. Both stamps move by the same amount, which keeps their
        // distance; missing ones stay missing.
        const std::int64_t shift = av_rescale_q(start_, AV_TIME_BASE_Q, stream.time_base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
      }
      StreamPlan& plan = plans_[packet->stream_index];
      bool ok = true;
      switch (plan.kind) {
        case StreamPlan::Kind::Skip:
          break;
        case StreamPlan::Kind::Copy:
          ok = write(packet.get(), plan, stream.time_base);
          break;
        case StreamPlan::Kind::FilterVideo:
          ok = filterVideo(plan, packet.get());
          break;
        case StreamPlan::Kind::ConvertText:
          // A rendition's cues were written from its playlist.
          if (!plan.fromRendition) ok = convertText(plan, stream.time_base, *packet);
          break;
      }
      // Drops the data of skipped, decoded and converted packets before the next read. After a
      // copy the packet is already empty, since the muxer took its data.
      av_packet_unref(packet.get());
      if (!ok) return false;
    }
    return false;
  }

  // Sends `packet` (null: the end) to the decoder and everything that comes out through the
  // filter graph and the encoder.
  bool filterVideo(StreamPlan& plan, const AVPacket* packet) {
    int result = avcodec_send_packet(plan.decoder.get(), packet);
    // A damaged packet loses its frame, not the export.
    if (result < 0 && result != AVERROR_INVALIDDATA && result != AVERROR_EOF) {
      return fail("Decoding the video failed", result);
    }
    Frame frame(av_frame_alloc());
    // One packet may give no frame or several, so the loop runs until the decoder asks for more
    // input (EAGAIN) or has ended.
    while ((result = avcodec_receive_frame(plan.decoder.get(), frame.get())) >= 0) {
      frame->pts = frame->best_effort_timestamp;
      // The flag makes the graph take its own reference, leaving ours to be released on the next
      // line, also when the call fails.
      result = av_buffersrc_add_frame_flags(video_.source, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
      av_frame_unref(frame.get());
      if (result < 0) return fail("Filtering the video failed", result);
      if (!drainFilter(plan)) return false;
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF && result != AVERROR_INVALIDDATA) {
      return fail("Decoding the video failed", result);
    }
    return true;
  }

  bool drainFilter(StreamPlan& plan) {
    Frame filtered(av_frame_alloc());
    int result;
    while ((result = av_buffersink_get_frame(video_.sink, filtered.get())) >= 0) {
      // The encoder's time base can be coarser than the sink's: at 1/25, a frame at 3600 in
      // 1/90000 becomes 1.
      if (filtered->pts != AV_NOPTS_VALUE) {
        filtered->pts = av_rescale_q(filtered->pts, av_buffersink_get_time_base(video_.sink),
                                     plan.encoder->time_base);
      }
      // The frame still carries the type it had in the source; cleared, the encoder is free to
      // choose where its key frames go.
      filtered->pict_type = AV_PICTURE_TYPE_NONE;
      result = avcodec_send_frame(plan.encoder.get(), filtered.get());
      av_frame_unref(filtered.get());
      if (result < 0) return fail("Encoding the video failed", result);
      if (!drainEncoder(plan)) return false;
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
      return fail("Filtering the video failed", result);
    }
    return true;
  }

  bool drainEncoder(StreamPlan& plan) {
    Packet packet(av_packet_alloc());
    int result;
    // The encoder may hold frames back and release several packets later, so running out of
    // packets here is normal. Each is timed in the encoder's time base.
    while ((result = avcodec_receive_packet(plan.encoder.get(), packet.get())) >= 0) {
      if (!write(packet.get(), plan, plan.encoder->time_base)) return false;
      av_packet_unref(packet.get());
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
      return fail("Encoding the video failed", result);
    }
    return true;
  }

  // Writes the cues of the renditions, in order, before the media's packets (the muxer
  // interleaves them).
  bool writeRenditionCues() {
    Packet packet(av_packet_alloc());
    for (auto& plan : plans_) {
      if (!plan.fromRendition) continue;
      for (const auto& cue : plan.cues) {
        const std::string payload = webVttPayload(cue.text);
        // A cue without text or with no positive length would show nothing, so it is left out.
        if (payload.empty() || cue.end <= cue.start) continue;
        if (av_new_packet(packet.get(), static_cast<int>(payload.size())) < 0) {
          return fail("Writing the file failed", AVERROR(ENOMEM));
        }
        std::memcpy(packet->data, payload.data(), payload.size());
        // Seconds become milliseconds: a cue from 1.5 to 4.0 gets time 1500 and duration 2500. The
        // media's start is not subtracted here, as the cues are already on the item's timeline.
        packet->pts = packet->dts = std::llround(cue.start * 1000);
        packet->duration = std::llround((cue.end - cue.start) * 1000);
        const bool ok = convertText(plan, AVRational{1, 1000}, *packet);
        av_packet_unref(packet.get());
        if (!ok) return false;
      }
    }
    return true;
  }

  // Decodes one cue and encodes it as MP4 timed text. Only a failure to allocate or write the
  // packet ends the export; a cue that does not decode or encode is dropped and true is returned.
  bool convertText(StreamPlan& plan, AVRational base, AVPacket& packet) {
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(plan.decoder.get(), &subtitle, &got, &packet) < 0 || !got) {
      return true;  // a cue that cannot be read is left out
    }
    if (subtitle.pts == AV_NOPTS_VALUE && packet.pts != AV_NOPTS_VALUE) {
      subtitle.pts = av_rescale_q(packet.pts, base, AV_TIME_BASE_Q);
    }
    // The encoder accepts only cues whose display starts at 0, so the delay is moved into the
    // timestamp. With a time of 2 s, a start of 250 ms and an end of 1250 ms, the cue goes to 2.25
    // s and lasts 1000 ms.
    subtitle.pts += av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    subtitle.end_display_time -= subtitle.start_display_time;
    subtitle.start_display_time = 0;
    std::vector<std::uint8_t> buffer(64 * 1024);
    const int size = avcodec_encode_subtitle(plan.encoder.get(), buffer.data(),
                                             static_cast<int>(buffer.size()), &subtitle);
    // Saved first, because freeing the subtitle clears its fields.
    const std::int64_t pts = subtitle.pts;
    const std::int64_t duration = subtitle.end_display_time;
    avsubtitle_free(&subtitle);
    if (size <= 0) return true;
    Packet out(av_packet_alloc());
    if (av_new_packet(out.get(), size) < 0) return fail("Writing the file failed", AVERROR(ENOMEM));
    std::copy(buffer.begin(), buffer.begin() + size, out->data);
    out->pts = out->dts = av_rescale_q(pts, AV_TIME_BASE_Q, AVRational{1, 1000});
    out->duration = duration;
    return write(out.get(), plan, AVRational{1, 1000});
  }

  // Empties the stages in the order the frames travel: decoder, filter graph, encoder. Ending a
  // later stage first would lose the frames still held before it. Copied and converted streams
  // hold nothing back here, so they are passed over.
  bool flush() {
    for (auto& plan : plans_) {
      if (plan.kind != StreamPlan::Kind::FilterVideo) continue;
      if (!filterVideo(plan, nullptr)) return false;
      int result = av_buffersrc_add_frame(video_.source, nullptr);
      if (result < 0) return fail("Filtering the video failed", result);
      if (!drainFilter(plan)) return false;
      result = avcodec_send_frame(plan.encoder.get(), nullptr);
      if (result < 0) return fail("Encoding the video failed", result);
      if (!drainEncoder(plan)) return false;
    }
    // A stop during the flush keeps the trailer from being written.
    return !stopped();
  }

  const FfmpegWriteJob& job_;
  const std::atomic<bool>& stop_;
  NSErrorPtr& error_;
  std::unique_ptr<FfmpegInput> input_;
  AVFormatContext* output_ = nullptr;
  std::vector<StreamPlan> plans_;
  VideoChain video_;
  // The next tenth to report; it only grows, so no tenth is reported twice.
  int nextPercent_ = 10;
  // The media's first presentation time (AV_TIME_BASE units), the file's time zero.
  std::int64_t start_ = 0;
  std::optional<FfmpegMediaDescription> description_;
};

}  // namespace

FfmpegWriteResult writeWithFfmpeg(const FfmpegWriteJob& job, const std::atomic<bool>& stop,
                                  NSErrorPtr& error) {
  return Writer(job, stop, error).run();
}
