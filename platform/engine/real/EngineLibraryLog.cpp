/*
 * Passes log lines from the player's libraries to one installed handler, with sensitive parts of
 * URLs taken out. FFmpeg calls ffmpegLine, which formats and trims a message and gives it to
 * write. There the layer's URLs are swapped for the ones they stand for before queries are cut, so
 * a query brought in by the swap goes too. The handler and the URL mapping sit in two slots behind
 * one mutex; both are copied out under the lock and called after it is released.
 */
#include "platform/engine/real/EngineLibraryLog.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Holds a shared pointer so that a thread in the middle of a call keeps its handler alive while
// install puts another in the slot.
std::shared_ptr<std::function<void(const std::string&)>>& handlerSlot() {
  static std::shared_ptr<std::function<void(const std::string&)>> handler;
  return handler;
}

void ffmpegLine(void* context, int level, const char* format, va_list arguments) {
  // Warnings and errors: FFmpeg's informational lines (one per segment opened) say nothing
  // a user of the player needs.
  if (level > AV_LOG_WARNING || level > av_log_get_level()) return;
  char line[1024];
  // Set to 1 afresh on each call, so FFmpeg puts the context's name before the text and no state
  // is shared between threads.
  int prefixed = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefixed);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) EngineLibraryLog::write("ffmpeg: " + text);
}

struct LayerURLs {
  std::string prefix;
  std::function<std::optional<std::string>(const std::string&)> upstreamOf;
};

std::shared_ptr<const LayerURLs>& layerURLsSlot() {
  static std::shared_ptr<const LayerURLs> urls;
  return urls;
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
}

void write(const std::string& line) {
  std::shared_ptr<std::function<void(const std::string&)>> handler;
  {
    std::lock_guard lock(handlerMutex());
    handler = handlerSlot();
  }
  if (handler) (*handler)(withoutQueries(withoutLayerURLs(line)));
}

void setLayerURLs(std::string prefix,
                  std::function<std::optional<std::string>(const std::string&)> upstreamOf) {
  auto urls =
      std::make_shared<const LayerURLs>(LayerURLs{std::move(prefix), std::move(upstreamOf)});
  std::lock_guard lock(handlerMutex());
  layerURLsSlot() = std::move(urls);
}

std::string withoutLayerURLs(const std::string& text) {
  std::shared_ptr<const LayerURLs> urls;
  {
    std::lock_guard lock(handlerMutex());
    urls = layerURLsSlot();
  }
  if (!urls || urls->prefix.empty()) return text;
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = text.find(urls->prefix, at);
    if (found == std::string::npos) break;
    // The layer's paths hold letters, digits, "/", ".", "-" and "_" only.
    std::size_t end = found + urls->prefix.size();
    // The path ends at the first character outside this set: in "<prefix>a/b.ts: failed" the
    // lookup gets "<prefix>a/b.ts", and ": failed" is copied later.
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) ||
            std::string_view("/._-").find(text[end]) != std::string_view::npos)) {
      ++end;
    }
    out.append(text, at, found - at);
    const auto upstream = urls->upstreamOf(text.substr(found, end - found));
    out += upstream ? *upstream : std::string("(a URL of the player's network layer)");
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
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
