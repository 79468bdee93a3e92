/*
 * Builds the plain description of an opened container in two stages. First the FFmpeg context is
 * turned into stream records with their numbering, sizes, times and tags. For an HLS source, the
 * master playlist's text is then fetched separately and laid over that result: variant video
 * streams are replaced before renditions are matched, and a playlist that cannot be read or parsed
 * leaves the first result standing. A seekable source of text streams without a known duration is
 * finally read packet by packet, which moves the input's read position, so a caller that wants its
 * packets must seek back.
 */
#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "platform/engine/real/ffmpeg/FfmpegInput.h"
#include "platform/engine/real/ffmpeg/Mpeg4TrackNames.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using Stream = FfmpegMediaDescription::Stream;

// `value` in units of `base` as a CMTime, exact when the base is a whole fraction of a second.
CMTime timeIn(std::int64_t value, AVRational base) {
  if (base.num == 1 && base.den > 0) return CMTimeMake(value, base.den);
  // Other bases are rounded to microseconds: 30 units of 1001/30000 become 1001000, which is 1.001
  // s.
  return CMTimeMake(av_rescale_q(value, base, AVRational{1, 1000000}), 1000000);
}

// An empty value counts as a missing one, so callers can test the result and fall back to another
// key. With flags 0 the whole key must match, in either letter case.
std::optional<std::string> tag(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  if (!entry || !entry->value || !*entry->value) return std::nullopt;
  return std::string(entry->value);
}

// No value means the stream is neither picture, sound nor subtitle (data, attachments), and of()
// skips it. EIA-608 is tested first because it would otherwise end up as Text, as does a subtitle
// codec without a descriptor.
std::optional<Stream::Kind> kindOf(const AVCodecParameters& codec) {
  switch (codec.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return Stream::Kind::Video;
    case AVMEDIA_TYPE_AUDIO:
      return Stream::Kind::Audio;
    case AVMEDIA_TYPE_SUBTITLE: {
      if (codec.codec_id == AV_CODEC_ID_EIA_608) return Stream::Kind::ClosedCaption;
      const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.codec_id);
      const bool bitmap = descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
      return bitmap ? Stream::Kind::BitmapSubtitle : Stream::Kind::Text;
    }
    default:
      return std::nullopt;
  }
}

// The container's track identifiers when they tell the streams apart, positions otherwise.
std::vector<std::int32_t> trackIDs(const AVFormatContext& context) {
  std::vector<std::int32_t> ids;
  std::set<std::int32_t> seen;
  bool usable = true;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const int id = context.streams[i]->id;
    // Identifiers must be positive and distinct. One that fails switches the whole set to
    // positions, so the two schemes do not mix: 256 and 257 are kept, while 0 and 0 become 1 and
    // 2.
    usable = usable && id > 0 && seen.insert(id).second;
    ids.push_back(id);
  }
  if (!usable) {
    for (unsigned i = 0; i < context.nb_streams; ++i) ids[i] = static_cast<std::int32_t>(i + 1);
  }
  return ids;
}

// The height stays as coded and the width is stretched by the sample aspect ratio: 720x576 with
// 16:15 gives 768x576. The container's ratio wins over the codec's, a numerator of 0 meaning it is
// not known. If neither is usable, pixels count as square.
CGSize naturalSize(const AVStream& stream) {
  const AVCodecParameters& codec = *stream.codecpar;
  if (codec.codec_type != AVMEDIA_TYPE_VIDEO || codec.width <= 0 || codec.height <= 0) {
    return CGSize{0, 0};
  }
  double width = codec.width;
  const AVRational aspect =
      stream.sample_aspect_ratio.num ? stream.sample_aspect_ratio : codec.sample_aspect_ratio;
  if (aspect.num > 0 && aspect.den > 0) width = width * aspect.num / aspect.den;
  return CGSize{width, static_cast<double>(codec.height)};
}

// Subtitles need just a known codec identifier, with no decoder looked up. Video and audio need a
// decoder in the FFmpeg build and also the basic parameters, which stay 0 when the stream
// information could not be found.
bool decodable(const AVCodecParameters& codec) {
  if (codec.codec_type == AVMEDIA_TYPE_SUBTITLE) return codec.codec_id != AV_CODEC_ID_NONE;
  if (!avcodec_find_decoder(codec.codec_id)) return false;
  if (codec.codec_type == AVMEDIA_TYPE_VIDEO) return codec.width > 0 && codec.height > 0;
  if (codec.codec_type == AVMEDIA_TYPE_AUDIO) return codec.sample_rate > 0;
  return false;
}

}  // namespace

FfmpegMediaDescription FfmpegMediaDescription::of(const AVFormatContext& context) {
  FfmpegMediaDescription description;
  // The context's duration is in AV_TIME_BASE units, unlike a stream's, which uses its own
  // time_base. Unknown or zero leaves it invalid, which read() later tests for.
  if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
    description.duration = timeIn(context.duration, AVRational{1, AV_TIME_BASE});
  }
  description.title = tag(context.metadata, "title");
  description.artist = tag(context.metadata, "artist");
  description.description = tag(context.metadata, "description");
  const auto ids = trackIDs(context);
  // FFmpeg's HLS reader hands a rendition's NAME to its stream as a comment.
  const bool playlist = context.iformat && std::strcmp(context.iformat->name, "hls") == 0;
  const bool mpeg4 = context.iformat && Mpeg4TrackNames::isMpeg4(context.iformat->name);
  std::map<Stream::Kind, int> counts;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    const AVCodecParameters& codec = *stream.codecpar;
    const auto kind = kindOf(codec);
    if (!kind) continue;
    // The playback library numbers subtitles of every form together.
    const Stream::Kind family =
        *kind == Stream::Kind::BitmapSubtitle || *kind == Stream::Kind::ClosedCaption
            ? Stream::Kind::Text
            : *kind;
    // Counted before the cover picture check, so a cover that is skipped below still uses up a
    // video number: with a cover ahead of the film, the film gets 2.
    const int numberOfKind = ++counts[family];
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
      // The first cover with data wins. Its bytes are copied because the packet belongs to the
      // context.
      if (description.artwork.empty() && stream.attached_pic.size > 0) {
        const auto* bytes = stream.attached_pic.data;
        description.artwork.assign(bytes, bytes + stream.attached_pic.size);
      }
      continue;
    }
    Stream s;
    s.kind = *kind;
    s.streamIndex = static_cast<int>(i);
    s.numberOfKind = numberOfKind;
    // Indexed by the position in the container, not in description.streams, which falls behind
    // once a stream has been skipped.
    s.trackID = ids[i];
    const char* name = avcodec_get_name(codec.codec_id);
    s.codecName = name ? name : "";
    s.decodable = decodable(codec);
    s.language = tag(stream.metadata, "language");
    s.title = tag(stream.metadata, "title");
    if (!s.title && playlist) s.title = tag(stream.metadata, "comment");
    if (!s.title && mpeg4) s.title = Mpeg4TrackNames::fromHandler(stream.metadata);
    // FFmpeg's HLS reader sets this tag. Text that is no number gives 0, which reads as "not a
    // variant".
    if (auto bitrate = tag(stream.metadata, "variant_bitrate");
        bitrate && *kind == Stream::Kind::Video) {
      s.variantBitrate = std::strtod(bitrate->c_str(), nullptr);
    }
    s.isDefault = (stream.disposition & AV_DISPOSITION_DEFAULT) != 0;
    s.isForced = (stream.disposition & AV_DISPOSITION_FORCED) != 0;
    s.naturalSize = naturalSize(stream);
    if (stream.start_time != AV_NOPTS_VALUE) s.start = timeIn(stream.start_time, stream.time_base);
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
      s.duration = timeIn(stream.duration, stream.time_base);
    }
    description.streams.push_back(std::move(s));
  }
  return description;
}

void FfmpegMediaDescription::takeVariantsFrom(
    const std::vector<HlsMasterPlaylist::Variant>& variants) {
  auto isVariant = [](const Stream& s) {
    return s.kind == Stream::Kind::Video && s.variantBitrate > 0;
  };
  const auto first = std::find_if(streams.begin(), streams.end(), isVariant);
  if (variants.empty() || first == streams.end()) return;
  // These are copies, since the originals are erased from streams below while their codec and size
  // are still needed.
  std::vector<Stream> opened;
  std::copy_if(streams.begin(), streams.end(), std::back_inserter(opened), isVariant);
  std::vector<bool> taken(opened.size(), false);
  std::vector<Stream> made;
  for (const auto& variant : variants) {
    std::size_t match = 0;
    // Finds the first unused stream with exactly this bit rate. The taken flags let two variants
    // of equal BANDWIDTH, say 800000 twice, claim two different streams instead of the same one.
    // Reaching opened.size() means there is none left.
    while (match < opened.size() &&
           (taken[match] || opened[match].variantBitrate != variant.bandwidth)) {
      ++match;
    }
    Stream stream;
    if (match < opened.size()) {
      taken[match] = true;
      stream = opened[match];
    } else {
      // A variant FFmpeg has not opened: the codec of one it has, no place in the container.
      stream = opened.front();
      // -1 marks a stream without a place in the container. The copied size belongs to another
      // variant, so it is cleared and stays zero unless the playlist gives a RESOLUTION.
      stream.streamIndex = -1;
      stream.naturalSize = CGSize{0, 0};
    }
    stream.variantBitrate = variant.bandwidth;
    if (variant.width > 0 && variant.height > 0) {
      stream.naturalSize = CGSize{variant.width, variant.height};
    }
    made.push_back(std::move(stream));
  }
  // Taken as an offset before erasing, which invalidates the iterator. No variant precedes
  // `first`, so the offset still holds afterwards: for audio, variant, variant it is 1, and the
  // new streams go in after the audio.
  const auto at = first - streams.begin();
  streams.erase(std::remove_if(streams.begin(), streams.end(), isVariant), streams.end());
  streams.insert(streams.begin() + at, made.begin(), made.end());
  // Streams made from the same copy share its track identifier and number, so both are given out
  // again. Audio and text keep their numbers within their kind, as none were added or removed.
  int videos = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    streams[i].trackID = static_cast<std::int32_t>(i + 1);
    if (streams[i].kind == Stream::Kind::Video) streams[i].numberOfKind = ++videos;
  }
}

void FfmpegMediaDescription::takeMasterPlaylist(const HlsMasterPlaylist& playlist,
                                                bool networkSource) {
  // The variants are the playlist's, whichever of them FFmpeg has opened.
  takeVariantsFrom(playlist.variants);
  // FFmpeg's names of rendition streams cannot be relied on: it names (and tags with a
  // language) only the streams it finds as it opens the playlist, which depends on how much of
  // each rendition has arrived by then, and now and then gives a stream another rendition's
  // name. The master playlist names them, in its order, when every stream of the kind is a
  // rendition's.
  using Rendition = HlsMasterPlaylist::Rendition;
  // Pairs streams with renditions by position, which is sound just when the counts agree. With
  // three audio streams and two renditions nothing tells which stream is extra, so FFmpeg's names
  // stay. A rendition without a URI has no playlist of its own and is not counted.
  auto nameInOrder = [&](Rendition::Type type, Stream::Kind kind) {
    std::vector<const Rendition*> renditions;
    for (const auto& rendition : playlist.renditions) {
      if (rendition.type == type && rendition.uri) renditions.push_back(&rendition);
    }
    // Pointers into streams hold here because nothing adds or removes elements once the variants
    // are in place.
    std::vector<Stream*> ofKind;
    for (auto& stream : streams) {
      if (stream.kind == kind) ofKind.push_back(&stream);
    }
    if (ofKind.size() != renditions.size()) return;
    for (std::size_t i = 0; i < ofKind.size(); ++i) {
      ofKind[i]->title = renditions[i]->name;
      // The title is replaced outright, but a rendition without a language leaves the one FFmpeg
      // found.
      if (renditions[i]->language) ofKind[i]->language = renditions[i]->language;
    }
  };
  nameInOrder(Rendition::Type::Audio, Stream::Kind::Audio);
  nameInOrder(Rendition::Type::Subtitles, Stream::Kind::Text);
  std::vector<std::string> uris;
  for (const auto& rendition : playlist.renditions) {
    if (rendition.type != HlsMasterPlaylist::Rendition::Type::Subtitles || !rendition.uri) continue;
    // A playlist from a server names files on servers only.
    const auto url = NSURL::URLWithString(*rendition.uri);
    const std::string scheme = url ? url->scheme() : "";
    const bool network = scheme == "http" || scheme == "https";
    // One refused URL drops the playlists of all renditions, since leaving out a single one would
    // shift the pairing by position below. The names set above remain. A local playlist may name
    // file, http and https URLs, a network one just the last two.
    if (!network && (networkSource || scheme != "file")) return;
    uris.push_back(*rendition.uri);
  }
  std::vector<Stream*> texts;
  for (auto& stream : streams) {
    if (stream.kind == Stream::Kind::Text) texts.push_back(&stream);
  }
  // The same rule of equal counts as for the names: the first URL goes to the first text stream,
  // and so on.
  if (texts.size() != uris.size()) return;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->renditionPlaylist = uris[i];
}

namespace {

// The variants of a master playlist, and the names and playlists of its renditions, from the
// playlist's text.
void addMasterPlaylist(FfmpegInput& input, FfmpegMediaDescription& description) {
  // readText returns at most this much, so a longer playlist reaches the parser cut off at 1 MiB.
  constexpr std::size_t kLargestPlaylist = 1024 * 1024;
  const FfmpegSource& source = input.source();
  auto text = FfmpegInput::readText(source, kLargestPlaylist);
  if (!text) return;
  auto playlist = HlsMasterPlaylist::parse(*text, source.url.absoluteString());
  if (!playlist) return;
  description.takeMasterPlaylist(*playlist, source.kind == FfmpegSource::Kind::Network);
}

}  // namespace

FfmpegMediaDescription FfmpegMediaDescription::read(FfmpegInput& input) {
  AVFormatContext& context = *input.context();
  FfmpegMediaDescription description = of(context);
  if (context.iformat && std::strcmp(context.iformat->name, "hls") == 0) {
    addMasterPlaylist(input, description);
  }
  // The test for an empty list is needed because all_of is true for no elements.
  const bool textOnly =
      !description.streams.empty() &&
      std::all_of(description.streams.begin(), description.streams.end(), [](const Stream& s) {
        return s.kind != Stream::Kind::Video && s.kind != Stream::Kind::Audio;
      });
  // A source that cannot seek may be live, and reading it to its end might not finish.
  const bool seekable = context.pb && (context.pb->seekable & AVIO_SEEKABLE_NORMAL);
  if (CMTIME_IS_VALID(description.duration) || !textOnly || !seekable) return description;
  std::int64_t end = 0;  // in AV_TIME_BASE units
  AVPacket* packet = av_packet_alloc();
  // Any negative result ends the loop: the end of the file, a stall or a cancellation.
  while (input.readPacket(packet) >= 0) {
    const AVStream& stream = *context.streams[packet->stream_index];
    if (packet->pts != AV_NOPTS_VALUE) {
      // The cue that starts last need not end last, so the maximum is kept: cues at 10 s for 5 s
      // and at 12 s for 1 s give 15 s. A negative duration counts as 0.
      const std::int64_t last = packet->pts + std::max<std::int64_t>(packet->duration, 0);
      end = std::max(end, av_rescale_q(last, stream.time_base, AV_TIME_BASE_Q));
    }
    // Releases the packet's data so that the same packet can be filled again.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  // If no packet carried a time this is a valid duration of 0, no longer an invalid one.
  description.duration = timeIn(end, AV_TIME_BASE_Q);
  for (auto& stream : description.streams) {
    if (CMTIME_IS_INVALID(stream.duration)) stream.duration = description.duration;
  }
  return description;
}
