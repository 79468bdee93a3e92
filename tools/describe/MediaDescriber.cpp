#include "tools/describe/MediaDescriber.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Foundation/NSURL.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegInput.h"
#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"
#include "platform/engine/real/ffmpeg/FfmpegSource.h"
#include "platform/engine/real/ffmpeg/LanguageTags.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"
#include "platform/engine/real/hls/HlsMediaPlaylist.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using Stream = FfmpegMediaDescription::Stream;

// Media whose streams end this much before the stated duration stops early: more than a
// frame or an audio packet of slack, less than any cut worth reporting.
constexpr double kEarlyEndSlack = 0.5;
// The catalog's first moment after an item's start (a failure at 0 would never come).
constexpr double kFirstMoment = 0.001;
// How long a seek takes on the real engine, about (a local file: 30 to 50 ms).
constexpr int kSeekDelayMs = 40;

Value errorEntry(const NSError& error) {
  Value entry{{"code", error.code}, {"description", error.localizedDescription}};
  if (error.domain != "AVFoundationErrorDomain") entry["domain"] = error.domain;
  if (error.localizedFailureReason) entry["reason"] = *error.localizedFailureReason;
  return entry;
}

// Seconds rounded to the microsecond, so that the catalog reads cleanly.
double rounded(double seconds) {
  return std::round(seconds * 1e6) / 1e6;
}

double secondsOf(std::int64_t value, AVRational base) {
  return static_cast<double>(value) * base.num / base.den;
}

// The text of a decoded subtitle rectangle as the player shows it: an ASS event's text field
// without its override blocks, with its line breaks.
std::string plainText(const AVSubtitleRect& rect) {
  if (rect.type == SUBTITLE_TEXT && rect.text) return rect.text;
  if (rect.type != SUBTITLE_ASS || !rect.ass) return {};
  // ReadOrder, Layer, Style, Name, MarginL, MarginR, MarginV, Effect, Text.
  std::string event = rect.ass;
  std::size_t at = 0;
  for (int field = 0; field < 8 && at != std::string::npos; ++field) {
    at = event.find(',', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  std::string text;
  bool inOverride = false;
  for (std::size_t i = at; i < event.size(); ++i) {
    const char c = event[i];
    if (inOverride) {
      inOverride = c != '}';
    } else if (c == '{') {
      inOverride = true;
    } else if (c == '\\' && i + 1 < event.size() &&
               (event[i + 1] == 'N' || event[i + 1] == 'n' || event[i + 1] == 'h')) {
      text += event[i + 1] == 'h' ? ' ' : '\n';
      ++i;
    } else if (c != '\r') {
      text += c;
    }
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;

// A decoder of one text stream.
CodecContext openTextDecoder(const AVStream& stream) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) return nullptr;
  CodecContext context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) return nullptr;
  context->pkt_timebase = stream.time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// What reading every packet once finds out.
struct PacketScan {
  // Cues by stream index: [start, end, text].
  std::map<int, Value> cues;
  // Keyframe times of the first video stream.
  std::vector<double> keyframes;
  // Where the audio and video data ends, on the item's timeline (from the media's first
  // presentation time, across joins); absent without any.
  std::optional<double> mediaEnd;
  // Where two encodings join (their timestamps start again: an HLS discontinuity), on the
  // item's timeline.
  std::vector<double> joins;
  // The read stopped on an error instead of the end of the data.
  bool readFailed = false;
};

// Timestamps that start again within a stream (two encodings joined, an HLS
// EXT-X-DISCONTINUITY) carried on, as the player's position runs on across the join.
class JoinedTimeline {
 public:
  explicit JoinedTimeline(double start) : start_(start) {}

  // The time of a packet of `stream` at `seconds` (its own timestamps), on the item's timeline;
  // notes a join when the stream's time went back.
  double place(int stream, double seconds, double duration, std::vector<double>& joins) {
    auto& line = lines_[stream];
    // Well back (more than a reordered frame): a new encoding began where the data had got to.
    constexpr double kJump = 0.5;
    if (line.seen && seconds + line.offset < line.end - kJump) {
      line.offset = line.end - seconds;
      const double at = rounded(line.end - start_);
      if (std::none_of(joins.begin(), joins.end(),
                       [&](double join) { return std::fabs(join - at) < kJump; })) {
        joins.push_back(at);
      }
    }
    line.seen = true;
    const double placed = seconds + line.offset;
    line.end = std::max(line.end, placed + duration);
    return placed - start_;
  }

 private:
  struct Line {
    bool seen = false;
    double offset = 0;
    double end = 0;
  };
  double start_;
  std::map<int, Line> lines_;
};

void addCues(AVCodecContext& decoder, const AVStream& stream, AVPacket& packet, Value& cues) {
  AVSubtitle subtitle{};
  int got = 0;
  if (avcodec_decode_subtitle2(&decoder, &subtitle, &got, &packet) < 0 || !got) return;
  if (packet.pts != AV_NOPTS_VALUE) {
    const double start = secondsOf(packet.pts, stream.time_base) +
                         static_cast<double>(subtitle.start_display_time) / 1000;
    double end = start;
    if (packet.duration > 0) {
      end = secondsOf(packet.pts + packet.duration, stream.time_base);
    } else if (subtitle.end_display_time > subtitle.start_display_time &&
               subtitle.end_display_time != UINT32_MAX) {
      end = start +
            static_cast<double>(subtitle.end_display_time - subtitle.start_display_time) / 1000;
    }
    std::string text;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
      const std::string part = plainText(*subtitle.rects[i]);
      if (part.empty()) continue;
      text += (text.empty() ? "" : "\n") + part;
    }
    if (!text.empty() && end > start) {
      cues.push_back(Value::array({rounded(start), rounded(end), text}));
    }
  }
  avsubtitle_free(&subtitle);
}

PacketScan scanPackets(FfmpegInput& input, const FfmpegMediaDescription& media) {
  AVFormatContext& context = *input.context();
  PacketScan scan;
  std::map<int, CodecContext> decoders;
  int firstVideo = -1;
  for (const auto& stream : media.streams) {
    if (stream.kind == Stream::Kind::Text) {
      if (auto decoder = openTextDecoder(*context.streams[stream.streamIndex])) {
        decoders[stream.streamIndex] = std::move(decoder);
        scan.cues[stream.streamIndex] = Value::array();
      }
    }
    if (stream.kind == Stream::Kind::Video && firstVideo < 0) firstVideo = stream.streamIndex;
  }
  // The item's time zero is the media's first presentation time (as the real engine's).
  const double start = context.start_time != AV_NOPTS_VALUE && context.start_time > 0
                           ? static_cast<double>(context.start_time) / AV_TIME_BASE
                           : 0;
  JoinedTimeline timeline(start);
  AVPacket* packet = av_packet_alloc();
  int result = 0;
  while ((result = input.readPacket(packet)) >= 0) {
    const AVStream& stream = *context.streams[packet->stream_index];
    const auto type = stream.codecpar->codec_type;
    if (auto it = decoders.find(packet->stream_index); it != decoders.end()) {
      addCues(*it->second, stream, *packet, scan.cues[packet->stream_index]);
    } else if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) &&
               packet->pts != AV_NOPTS_VALUE) {
      const double duration =
          secondsOf(std::max<std::int64_t>(packet->duration, 0), stream.time_base);
      const double at = timeline.place(
          packet->stream_index, secondsOf(packet->pts, stream.time_base), duration, scan.joins);
      scan.mediaEnd = std::max(scan.mediaEnd.value_or(0), at + duration);
      if (packet->stream_index == firstVideo && (packet->flags & AV_PKT_FLAG_KEY)) {
        scan.keyframes.push_back(at);
      }
    }
    av_packet_unref(packet);
  }
  std::sort(scan.joins.begin(), scan.joins.end());
  av_packet_free(&packet);
  scan.readFailed = result != AVERROR_EOF;
  return scan;
}

// The spacing of the keyframes when they are evenly spaced (to the millisecond); absent
// for fewer than two or uneven ones.
std::optional<double> keyframeInterval(std::vector<double> keyframes) {
  std::sort(keyframes.begin(), keyframes.end());
  if (keyframes.size() < 2) return std::nullopt;
  const double interval = keyframes[1] - keyframes[0];
  for (std::size_t i = 2; i < keyframes.size(); ++i) {
    // The last gap may be short: the media ends before the next keyframe would come.
    if (std::fabs(keyframes[i] - keyframes[i - 1] - interval) > 0.001) return std::nullopt;
  }
  return interval > 0 ? std::optional<double>(rounded(interval)) : std::nullopt;
}

Value trackEntry(const Stream& stream, bool isDefault) {
  Value entry = Value::object();
  if (stream.language) {
    if (auto tag = languageTagForContainerCode(*stream.language)) entry["language"] = *tag;
  }
  if (stream.title) entry["name"] = *stream.title;
  if (isDefault) entry["default"] = true;
  return entry;
}

// A live HLS playlist's window as the simulated engine grows it: the seconds its segments
// hold now, and its target duration as the length of the segments to come (a master
// playlist: its first variant's). Absent for anything else.
std::optional<Value> liveWindow(const FfmpegSource& source) {
  constexpr std::size_t kLargestPlaylist = 1024 * 1024;
  auto text = FfmpegInput::readText(source, kLargestPlaylist);
  if (!text) return std::nullopt;
  auto playlist = HlsMediaPlaylist::parse(*text);
  if (!playlist) {
    auto master = HlsMasterPlaylist::parse(*text, source.url.absoluteString());
    if (!master || master->variants.empty()) return std::nullopt;
    auto variant = NSURL::URLWithString(master->variants.front().uri);
    if (!variant) return std::nullopt;
    FfmpegSource variantSource = FfmpegSource::fromURL(*variant);
    // A playlist on a server names playlists on servers only.
    if (source.kind == FfmpegSource::Kind::Network &&
        variantSource.kind != FfmpegSource::Kind::Network) {
      return std::nullopt;
    }
    text = FfmpegInput::readText(variantSource, kLargestPlaylist);
    playlist = text ? HlsMediaPlaylist::parse(*text) : std::nullopt;
  }
  if (!playlist || playlist->complete || playlist->targetDuration <= 0) return std::nullopt;
  return Value{{"window", Value::array({0, rounded(playlist->seconds)})},
               {"segment", playlist->targetDuration}};
}

Value entryFor(FfmpegInput& input, bool network) {
  const FfmpegMediaDescription media = FfmpegMediaDescription::read(input);
  const bool known = CMTIME_IS_VALID(media.duration);
  // Finding how long a subtitle file lasts read it through: read its cues from the start.
  const bool textOnly = std::none_of(media.streams.begin(), media.streams.end(), [](const auto& s) {
    return s.kind == Stream::Kind::Video || s.kind == Stream::Kind::Audio;
  });
  if (textOnly) avformat_seek_file(input.context(), -1, INT64_MIN, 0, INT64_MAX, 0);
  // A live stream's packets never end: it is described by its playlist instead.
  const PacketScan scan = known ? scanPackets(input, media) : PacketScan{};
  Value entry = Value::object();
  const double duration = known ? CMTimeGetSeconds(media.duration) : 0;
  if (known) {
    entry["duration"] = rounded(duration);
  } else {
    entry["live"] = liveWindow(input.source()).value_or(Value(true));
  }
  Value audio = Value::array();
  Value text = Value::array();
  Value subtitles = Value::array();
  bool audioDefault = false;
  bool textDefault = false;
  Value variants = Value::array();
  bool hasVideo = false;
  for (const auto& stream : media.streams) {
    switch (stream.kind) {
      case Stream::Kind::Video:
        if (stream.variantBitrate > 0) {
          variants.push_back(Value{
              {"bitrate", stream.variantBitrate},
              {"video", Value::array({stream.naturalSize.width, stream.naturalSize.height})}});
        } else if (!hasVideo && stream.naturalSize.width > 0) {
          entry["video"] = Value::array({stream.naturalSize.width, stream.naturalSize.height});
          hasVideo = true;
        }
        break;
      case Stream::Kind::Audio:
        // As the real engine chooses: the first track marked default plays at first.
        audio.push_back(trackEntry(stream, stream.isDefault && !audioDefault));
        audioDefault = audioDefault || stream.isDefault;
        break;
      case Stream::Kind::Text:
      case Stream::Kind::BitmapSubtitle: {
        // Subtitles are shown at first only when the media says they must be.
        Value track = trackEntry(stream, stream.isForced && !textDefault);
        textDefault = textDefault || stream.isForced;
        if (auto it = scan.cues.find(stream.streamIndex); it != scan.cues.end()) {
          track["cues"] = it->second;
        }
        (stream.kind == Stream::Kind::Text ? text : subtitles).push_back(std::move(track));
        break;
      }
      case Stream::Kind::ClosedCaption:
        // Captions carried in the video are not offered as tracks of their own.
        break;
    }
  }
  if (!variants.empty()) entry["variants"] = variants;
  if (!audio.empty()) entry["audio"] = audio;
  if (!text.empty()) entry["text"] = text;
  if (!subtitles.empty()) entry["subtitles"] = subtitles;
  Value metadata = Value::object();
  if (media.title) metadata["common/title"] = *media.title;
  if (media.artist) metadata["common/artist"] = *media.artist;
  if (media.description) metadata["common/description"] = *media.description;
  if (!metadata.empty()) entry["metadata"] = metadata;
  if (auto interval = keyframeInterval(scan.keyframes)) entry["keyframeInterval"] = *interval;
  if (!scan.joins.empty()) {
    Value joins = Value::array();
    for (double join : scan.joins) joins.push_back(join);
    entry["discontinuities"] = joins;
  }
  // The real engine plays local files backwards, never what it reads over the network.
  if (network) entry["canPlayReverse"] = false;
  // A seek on the real engine lands once it has decoded from the keyframe before the target:
  // tens of milliseconds, so a seek asked for as an item becomes ready lands after its load
  // report.
  entry["seekDelayMs"] = kSeekDelayMs;
  // Data that stops short of the stated duration cannot play to its end.
  if (known && scan.mediaEnd && *scan.mediaEnd < duration - kEarlyEndSlack) {
    Value failure = errorEntry(*FfmpegErrors::endedEarly());
    failure["time"] = rounded(*scan.mediaEnd);
    entry["failToPlayToEndAt"] = failure;
  }
  // A request the HTTP layer could not complete (a playlist's segment, say) fails the item on
  // the real engine to play to its end once it has played what arrived (the first moment of
  // playback when nothing had): once a load failed, the layer fetches nothing more for it, so
  // the packets read end where that data ends.
  if (auto networkFailure = input.networkFailure()) {
    Value failure = errorEntry(*networkFailure);
    failure["time"] = std::max(kFirstMoment, rounded(scan.mediaEnd.value_or(0)));
    entry["failToPlayToEndAt"] = failure;
  }
  return entry;
}

}  // namespace

std::string MediaDescriber::catalogKey(const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  return NSURL::fileURLWithPath(std::filesystem::absolute(location).lexically_normal().string())
      .absoluteString();
}

Value MediaDescriber::describe(const std::string& location) {
  // What goes wrong is in the entry; the libraries' own messages would only repeat it.
  av_log_set_level(AV_LOG_QUIET);
  const auto url = NSURL::URLWithString(catalogKey(location));
  if (!url) return Value{{"fail", errorEntry(*FfmpegErrors::unsupportedURL())}};
  const FfmpegSource source = FfmpegSource::fromURL(*url);
  if (source.kind == FfmpegSource::Kind::Unsupported) {
    return Value{{"fail", errorEntry(*FfmpegErrors::unsupportedURL())}};
  }
  NSErrorPtr error;
  auto input = FfmpegInput::open(source, nullptr, error);
  if (!input) {
    return Value{{"fail", errorEntry(error ? *error : *FfmpegErrors::unsupportedMedia())}};
  }
  return entryFor(*input, source.kind == FfmpegSource::Kind::Network);
}
