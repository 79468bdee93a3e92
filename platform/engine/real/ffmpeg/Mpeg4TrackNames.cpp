#include "platform/engine/real/ffmpeg/Mpeg4TrackNames.h"

#include <algorithm>
#include <cctype>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<std::string> Mpeg4TrackNames::fromHandler(const AVDictionary* metadata) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, "handler_name", nullptr, 0);
  if (!entry || !entry->value || !*entry->value) return std::nullopt;
  const std::string name = entry->value;
  const std::string plain = lowered(name);
  // Writers give every track of a kind the same handler name: "VideoHandler", "SoundHandler",
  // "Core Media Audio", "GPAC ISO Video Handler" and the like.
  if (plain.find("handler") != std::string::npos || plain.starts_with("core media")) {
    return std::nullopt;
  }
  return name;
}

bool Mpeg4TrackNames::isMpeg4(const std::string& format) {
  const std::string names = "," + format + ",";
  return names.find(",mov,") != std::string::npos || names.find(",mp4,") != std::string::npos;
}

std::map<int, std::string> Mpeg4TrackNames::readFile(const std::string& path) {
  std::map<int, std::string> names;
  const AVInputFormat* mpeg4 = av_find_input_format("mov");
  AVFormatContext* context = nullptr;
  // The header alone: FFmpeg's MPEG-4 reader reads the file's index and its tracks' boxes as
  // it opens it, and stops before the first packet.
  if (!mpeg4 || avformat_open_input(&context, path.c_str(), mpeg4, nullptr) < 0) return names;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (auto name = fromHandler(context->streams[i]->metadata)) {
      names.emplace(static_cast<int>(i), std::move(*name));
    }
  }
  avformat_close_input(&context);
  return names;
}
