#include "platform/engine/real/ffmpeg/FfmpegInput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegFormats.h"
#include "platform/engine/real/hls/HlsPlaylistFormat.h"
#include "platform/net/HttpFailures.h"
#include "platform/net/HttpLayer.h"
#include "platform/net/HttpLayerLoad.h"
#include "platform/net/HttpUpstream.h"

namespace {

std::atomic<std::chrono::milliseconds::rep> gStallTimeoutMs{20000};

void setOption(AVDictionary** options, const char* key, const std::string& value) {
  av_dict_set(options, key, value.c_str(), 0);
}

// Whether the start of a local file looks like a container FFmpeg knows, judged by its bytes
// alone (the file name's extension is left out of it). Tells damaged media from data that is
// not media at all when opening fails.
bool recognisableFile(const FfmpegSource& source) {
  if (source.kind != FfmpegSource::Kind::File) return true;
  AVIOContext* io = nullptr;
  if (avio_open(&io, source.location.c_str(), AVIO_FLAG_READ) < 0) return false;
  std::vector<unsigned char> buffer(64 * 1024 + AVPROBE_PADDING_SIZE, 0);
  const int size = avio_read(io, buffer.data(), 64 * 1024);
  avio_closep(&io);
  if (size <= 0) return false;
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = buffer.data();
  probe.buf_size = size;
  int score = 0;
  return av_probe_input_format3(&probe, 1, &score) != nullptr && score > AVPROBE_SCORE_RETRY;
}

}  // namespace

FfmpegInput::FfmpegInput(Cancelled cancelled) : cancelled_(std::move(cancelled)) {}

FfmpegInput::~FfmpegInput() {
  if (context_) avformat_close_input(&context_);
}

void FfmpegInput::setStallTimeout(std::chrono::milliseconds timeout) {
  gStallTimeoutMs = timeout.count();
}

std::chrono::milliseconds FfmpegInput::stallTimeout() {
  return std::chrono::milliseconds(gStallTimeoutMs.load());
}

void FfmpegInput::armTimeout() {
  timedOut_ = false;
  deadline_ = (std::chrono::steady_clock::now() + stallTimeout()).time_since_epoch().count();
}

int FfmpegInput::interruptCallback(void* opaque) {
  auto* self = static_cast<FfmpegInput*>(opaque);
  if (self->cancelled_ && self->cancelled_()) return 1;
  // Called on the opening thread between the reader's reads: once the format is known, a text
  // subtitle reader that has read past the limit is stopped before it takes more.
  if (const AVFormatContext* opening = self->opening_;
      opening && opening->iformat && opening->pb &&
      FfmpegFormats::readsWholeText(opening->iformat->name) &&
      opening->pb->pos > static_cast<std::int64_t>(FfmpegFormats::kMaxTextFile)) {
    self->textTooLarge_ = true;
    return 1;
  }
  if (std::chrono::steady_clock::now().time_since_epoch().count() > self->deadline_.load()) {
    self->timedOut_ = true;
    return 1;
  }
  return 0;
}

std::unique_ptr<FfmpegInput> FfmpegInput::open(const FfmpegSource& source, Cancelled cancelled,
                                               NSErrorPtr& error) {
  if (source.kind == FfmpegSource::Kind::Unsupported) {
    error = FfmpegErrors::unsupportedURL();
    return nullptr;
  }
  // Its lines go to the engine's log, whatever mpv did with FFmpeg's log since.
  EngineLibraryLog::claimFfmpegLog();
  auto input = std::make_unique<FfmpegInput>(std::move(cancelled));
  input->source_ = source;
  AVFormatContext* context = avformat_alloc_context();
  context->interrupt_callback.callback = &FfmpegInput::interruptCallback;
  context->interrupt_callback.opaque = input.get();
  AVDictionary* options = nullptr;
  std::string location = source.location;
  if (source.kind == FfmpegSource::Kind::Network) {
    // Read through the HTTP layer, which applies the source's request rules to every
    // request (playlists and segments included); avformat only ever talks to it.
    input->load_ = source.load
                       ? source.load
                       : HttpLayer::shared().open(
                             source.location,
                             HttpRequestRules(source.location, source.headers, source.cookies),
                             HlsPlaylistFormat::shared());
    location = input->load_->entryURL();
    setOption(&options, "protocol_whitelist", "http,tcp,crypto");
  } else {
    // A local playlist may name segments on a server as well as files beside it.
    setOption(&options, "protocol_whitelist", "file,http,https,tcp,tls,crypto,data");
  }
  // FFmpeg's HLS reader leaves out WebVTT subtitle renditions unless experimental features
  // are allowed.
  setOption(&options, "strict", "experimental");
  setOption(&options, "format_whitelist", FfmpegFormats::kReadable);
  input->armTimeout();
  input->opening_ = context;
  int result = avformat_open_input(&context, location.c_str(), nullptr, &options);
  input->opening_ = nullptr;
  av_dict_free(&options);
  if (input->textTooLarge_) {
    if (result >= 0) avformat_close_input(&context);
    error = HttpFailures::tooLarge("subtitle file", FfmpegFormats::kMaxTextFile);
    return nullptr;
  }
  // On failure avformat has freed the context; on success the input owns it.
  if (result >= 0) input->context_ = context;
  result = input->unlessInterrupted(result);
  // avformat refuses a format that is not on the player's list (FfmpegFormats) with EINVAL:
  // data the player does not play, not a broken read.
  if (result == AVERROR(EINVAL)) result = AVERROR_DEMUXER_NOT_FOUND;
  if (result == AVERROR_INVALIDDATA && !recognisableFile(source)) {
    result = AVERROR_DEMUXER_NOT_FOUND;
  }
  if (result < 0) {
    error = input->failureOr(FfmpegErrors::forReadFailure(result, source, input->timedOut()));
    return nullptr;
  }
  input->armTimeout();
  result = input->unlessInterrupted(avformat_find_stream_info(context, nullptr));
  if (result < 0) {
    error = input->failureOr(FfmpegErrors::forReadFailure(result, source, input->timedOut()));
    return nullptr;
  }
  return input;
}

std::optional<std::string> FfmpegInput::readText(const FfmpegSource& source, std::size_t limit) {
  if (source.kind == FfmpegSource::Kind::Unsupported) return std::nullopt;
  if (source.kind == FfmpegSource::Kind::Network) {
    // The playlist the load has read already, when it cannot have changed since.
    if (source.load) {
      if (auto kept = source.load->keptSourcePlaylist()) return kept->substr(0, limit);
    }
    // As the server wrote it (the layer's upstream request, the source's rules): the URIs in
    // it are the server's.
    class Text : public HttpUpstream::Receiver {
     public:
      explicit Text(std::size_t limit) : limit_(limit) {}
      bool head(const HttpUpstream::Head&) override { return true; }
      bool body(const char* bytes, std::size_t length) override {
        text.append(bytes, std::min(length, limit_ - text.size()));
        return text.size() < limit_;
      }
      std::string text;

     private:
      std::size_t limit_;
    } text(limit);
    const auto outcome = HttpUpstream::fetch(
        source.location, HttpRequestRules(source.location, source.headers, source.cookies), "",
        text);
    if (outcome.error) return std::nullopt;
    return text.text;
  }
  FfmpegInput input(nullptr);
  AVIOInterruptCB interrupt{&FfmpegInput::interruptCallback, &input};
  AVDictionary* options = nullptr;
  AVIOContext* io = nullptr;
  input.armTimeout();
  int result = avio_open2(&io, source.location.c_str(), AVIO_FLAG_READ, &interrupt, &options);
  av_dict_free(&options);
  if (result < 0) return std::nullopt;
  std::string text;
  std::vector<unsigned char> buffer(16 * 1024);
  while (text.size() < limit) {
    input.armTimeout();
    const int size = avio_read(io, buffer.data(), static_cast<int>(buffer.size()));
    if (size <= 0) {
      result = size;
      break;
    }
    text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(size));
  }
  avio_closep(&io);
  if (input.unlessInterrupted(0) < 0 || (result < 0 && result != AVERROR_EOF)) return std::nullopt;
  if (text.size() > limit) text.resize(limit);
  return text;
}

int FfmpegInput::readPacket(AVPacket* packet) {
  armTimeout();
  const int result = unlessInterrupted(av_read_frame(context_, packet));
  if (result < 0) av_packet_unref(packet);
  return result;
}

NSErrorPtr FfmpegInput::networkFailure() const {
  return load_ ? load_->failure() : nullptr;
}

NSErrorPtr FfmpegInput::failureOr(NSErrorPtr error) const {
  auto failure = networkFailure();
  return failure ? failure : error;
}

int FfmpegInput::unlessInterrupted(int result) const {
  // A step that was interrupted may still answer success or the end of the data with what it
  // had read so far: that is incomplete, never a result.
  if (timedOut_) return AVERROR(ETIMEDOUT);
  if (cancelled_ && cancelled_()) return AVERROR_EXIT;
  return result;
}
