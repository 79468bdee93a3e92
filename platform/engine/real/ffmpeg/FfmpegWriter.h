#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "platform/Foundation/NSError.h"
#include "platform/engine/real/ffmpeg/FfmpegSource.h"

// The export work itself, on a worker thread: reads `source` and writes `outputPath` as an
// MP4 (or QuickTime) file. Without a filter every stream the container can hold is copied
// (video, audio, timed text; text subtitles in another format become MP4 timed text); with a
// filter graph the video is decoded, run through the graph and encoded again (H.264 when the
// libraries have an encoder for it, MPEG-4 part 2 otherwise) while the other streams are
// copied. Languages, titles and dispositions of the streams and the container's metadata are
// kept.
//
// Stops early when `stop` becomes true. Never removes what it wrote: the caller writes to a
// temporary path and renames it once the outcome is known.
struct FfmpegWriteJob {
  FfmpegSource source;
  std::string outputPath;
  // "mp4" or "mov".
  std::string container = "mp4";
  std::optional<std::string> videoFilter;
  bool fastStart = false;
  // Called from the worker each time another tenth of the media is written, with the percent
  // written (10, 20, ... 90) and the media's length in seconds.
  std::function<void(int percent, double seconds)> progress;
};

enum class FfmpegWriteResult { Written, Failed, Stopped };

FfmpegWriteResult writeWithFfmpeg(const FfmpegWriteJob& job, const std::atomic<bool>& stop,
                                  NSErrorPtr& error);
