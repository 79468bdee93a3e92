#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/net/HttpLayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<std::function<void(const std::string&)>>& handlerSlot() {
  static std::shared_ptr<std::function<void(const std::string&)>> handler;
  return handler;
}

void ffmpegLine(void* context, int level, const char* format, va_list arguments) {
  // Warnings and errors: FFmpeg's informational lines (one per segment opened) say nothing
  // a user of the player needs.
  if (level > AV_LOG_WARNING || level > av_log_get_level()) return;
  char line[1024];
  int prefixed = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefixed);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) EngineLibraryLog::write("ffmpeg: " + text);
}

bool isURLCharacter(char c) {
  return c > ' ' && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>';
}

}  // namespace

namespace EngineLibraryLog {

void install(std::function<void(const std::string&)> handler) {
  {
    std::lock_guard lock(handlerMutex());
    handlerSlot() =
        handler ? std::make_shared<std::function<void(const std::string&)>>(std::move(handler))
                : nullptr;
  }
  claimFfmpegLog();
}

void claimFfmpegLog() {
  av_log_set_callback(&ffmpegLine);
  // FFmpeg drops lines below warnings before any callback sees them: also while its own
  // callback is back in place (mpv puts it back as its last core stops, on a thread of its
  // own, while other threads may be reading), which would write them to standard error.
  av_log_set_level(AV_LOG_WARNING);
}

void write(const std::string& line) {
  std::shared_ptr<std::function<void(const std::string&)>> handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  if (handler) (*handler)(withoutQueries(HttpLayer::withoutLayerURLs(line)));
}

std::string withoutQueries(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t scheme = text.find("://", at);
    if (scheme == std::string::npos) break;
    std::size_t end = scheme + 3;
    while (end < text.size() && isURLCharacter(text[end])) ++end;
    const std::size_t cut = text.find_first_of("?#", scheme + 3);
    if (cut != std::string::npos && cut < end) {
      out.append(text, at, cut - at);
    } else {
      out.append(text, at, end - at);
    }
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace EngineLibraryLog
