#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Foundation/NSError.h"
#include "platform/engine/real/ffmpeg/FfmpegSource.h"

class HttpLayerLoad;
struct AVFormatContext;
struct AVPacket;

// An opened source for the FFmpeg libraries: the container read and its streams found. Every
// blocking step (opening, reading stream information, reading a packet) is bounded: it gives
// up once the source has sent nothing for the stall timeout, or as soon as `cancelled`
// answers true, so a dead server or a cancelled export never holds a worker. Worker threads
// only; one thread at a time.
//
// Network sources are read through the HTTP layer (HttpLayer.h), which sends the source's
// header fields and cookies by its rules and verifies TLS certificates; avformat may only
// speak HTTP to the layer, so a remote playlist cannot name a local file. When the layer saw
// a request fail, its error is the input's. A text subtitle file is read to at most
// FfmpegFormats::kMaxTextFile bytes: a larger one fails to open, with an error that names
// the limit.
class FfmpegInput {
 public:
  using Cancelled = std::function<bool()>;

  // Opens `source`; on failure answers null and sets `error`.
  static std::unique_ptr<FfmpegInput> open(const FfmpegSource& source, Cancelled cancelled,
                                           NSErrorPtr& error);
  // The first `limit` bytes of `source` read as a file (a playlist's text), with the same
  // request options and stall timeout; absent when it cannot be read.
  static std::optional<std::string> readText(const FfmpegSource& source, std::size_t limit);
  ~FfmpegInput();
  FfmpegInput(const FfmpegInput&) = delete;
  FfmpegInput& operator=(const FfmpegInput&) = delete;

  AVFormatContext* context() const { return context_; }
  // What was opened.
  const FfmpegSource& source() const { return *source_; }
  // The HTTP layer's load a network source is read through (null for a file): URLs of the
  // same load read other files of the source (a playlist's renditions) under its rules.
  const std::shared_ptr<HttpLayerLoad>& networkLoad() const { return load_; }
  // av_read_frame with the stall timeout; 0 or an FFmpeg error: AVERROR_EOF at the end,
  // AVERROR(ETIMEDOUT) once the source stalled, AVERROR_EXIT once cancelled.
  int readPacket(AVPacket* packet);
  // The HTTP layer's failure of a network source: a request that failed for good while the
  // input was read (a segment a playlist names, say); null when none did.
  NSErrorPtr networkFailure() const;
  // Whether the last failed step was given up because the stall timeout passed.
  bool timedOut() const { return timedOut_.load(); }

  // How long a source may send nothing before a step gives up (20 s unless changed).
  // Process-wide; tests shorten it.
  static void setStallTimeout(std::chrono::milliseconds timeout);
  static std::chrono::milliseconds stallTimeout();

  // Used by open only.
  explicit FfmpegInput(Cancelled cancelled);

 private:
  static int interruptCallback(void* opaque);
  void armTimeout();
  // `result` of a blocking step, or the interruption that cut the step short.
  int unlessInterrupted(int result) const;
  // The HTTP layer's failure when it saw one, else `error`.
  NSErrorPtr failureOr(NSErrorPtr error) const;

  std::shared_ptr<HttpLayerLoad> load_;
  AVFormatContext* context_ = nullptr;
  // The context being opened, whose reader the interrupt callback watches (opening thread).
  AVFormatContext* opening_ = nullptr;
  bool textTooLarge_ = false;
  std::optional<FfmpegSource> source_;
  Cancelled cancelled_;
  std::atomic<std::chrono::steady_clock::rep> deadline_{0};
  std::atomic<bool> timedOut_{false};
};
