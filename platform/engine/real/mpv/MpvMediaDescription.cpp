/*
 * Copies what mpv tells of an opened file, as tagged node values, into the description the rest of
 * the engine reads. Small readers turn a missing or wrongly typed node into an absent value, so
 * the three public methods need no error path. Each of those methods overwrites its own fields and
 * none reads another's, so they may run in whatever order mpv's properties arrive, and again when
 * one changes. The track list takes two passes: the first gathers the container's own tracks, the
 * second builds streams from them in container order.
 */
#include "platform/engine/real/mpv/MpvMediaDescription.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Stream = FfmpegMediaDescription::Stream;

// The result points into the map's own memory, so it is good only while the caller's node is.
const mpv_node* valueOf(const mpv_node& map, const char* key) {
  if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (std::strcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
  }
  return nullptr;
}

// An empty string counts as absent, so callers need not tell an empty tag from a missing one.
std::optional<std::string> textOf(const mpv_node* node) {
  if (!node || node->format != MPV_FORMAT_STRING || !node->u.string || !*node->u.string) {
    return std::nullopt;
  }
  return std::string(node->u.string);
}

std::optional<double> numberOf(const mpv_node* node) {
  if (!node) return std::nullopt;
  if (node->format == MPV_FORMAT_DOUBLE) return node->u.double_;
  if (node->format == MPV_FORMAT_INT64) return static_cast<double>(node->u.int64);
  return std::nullopt;
}

bool flagOf(const mpv_node* node) {
  return node && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

// The first value of `key` in a metadata map, its case ignored, as FFmpeg's tag lookup does.
std::optional<std::string> tagOf(const mpv_node* metadata, const char* key) {
  if (!metadata || metadata->format != MPV_FORMAT_NODE_MAP) return std::nullopt;
  for (int i = 0; i < metadata->u.list->num; ++i) {
    if (strcasecmp(metadata->u.list->keys[i], key) == 0) {
      return textOf(&metadata->u.list->values[i]);
    }
  }
  return std::nullopt;
}

// Absent for a type that is no picture, sound or subtitle, which readTracks then skips. A subtitle
// codec FFmpeg has no descriptor for counts as text.
std::optional<Stream::Kind> kindOf(const std::string& type, const std::string& codec) {
  if (type == "video") return Stream::Kind::Video;
  if (type == "audio") return Stream::Kind::Audio;
  if (type != "sub") return std::nullopt;
  if (codec == "eia_608") return Stream::Kind::ClosedCaption;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(codec.c_str());
  const bool bitmap = descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
  return bitmap ? Stream::Kind::BitmapSubtitle : Stream::Kind::Text;
}

// As the probe judges a stream: subtitles of any known codec, pictures and sounds that a
// decoder reads and whose size or sample rate is known.
bool decodable(Stream::Kind kind, const std::string& codec, const mpv_node& track) {
  if (kind != Stream::Kind::Video && kind != Stream::Kind::Audio) return !codec.empty();
  // The name is tried as a decoder's first, then as a codec's, whose decoder may go by another
  // name.
  if (codec.empty() || !avcodec_find_decoder_by_name(codec.c_str())) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(codec.c_str());
    if (!descriptor || !avcodec_find_decoder(descriptor->id)) return false;
  }
  if (kind == Stream::Kind::Video) {
    return numberOf(valueOf(track, "demux-w")).value_or(0) > 0 &&
           numberOf(valueOf(track, "demux-h")).value_or(0) > 0;
  }
  return numberOf(valueOf(track, "demux-samplerate")).value_or(0) > 0;
}

// Kept to the microsecond: 2.5 seconds become 2500000 over 1000000.
CMTime timeOf(double seconds) {
  return CMTimeMakeWithSeconds(seconds, 1000000);
}

}  // namespace

void MpvMediaDescription::readDuration(std::optional<double> seconds) {
  media.duration = seconds && *seconds > 0 ? timeOf(*seconds) : kCMTimeInvalid;
}

// A null map, or one without a tag, clears the field, so nothing of earlier metadata stays.
void MpvMediaDescription::readMetadata(const mpv_node* metadata) {
  media.title = tagOf(metadata, "title");
  media.artist = tagOf(metadata, "artist");
  media.description = tagOf(metadata, "description");
}

void MpvMediaDescription::readTracks(const mpv_node& trackList) {
  // Each call takes the whole list, so all that the last one left is dropped first.
  media.streams.clear();
  hasArtwork = false;
  selectedAudio = 0;
  struct Entry {
    int index;      // in the container
    int container;  // the container's own identifier; 0 when it has none
    const mpv_node* track;
  };
  std::vector<Entry> entries;
  if (trackList.format == MPV_FORMAT_NODE_ARRAY) {
    for (int i = 0; i < trackList.u.list->num; ++i) {
      const mpv_node& track = trackList.u.list->values[i];
      if (flagOf(valueOf(track, "external"))) continue;
      // Noted before the index is looked at: a selected track without one still counts here,
      // though it gets no stream. An external audio track has been skipped by now and leaves 0.
      if (textOf(valueOf(track, "type")) == "audio" && flagOf(valueOf(track, "selected"))) {
        selectedAudio = static_cast<int>(numberOf(valueOf(track, "id")).value_or(0));
      }
      const auto index = numberOf(valueOf(track, "ff-index"));
      if (!index) continue;
      const auto id = numberOf(valueOf(track, "src-id"));
      // The entry points into trackList, which therefore has to outlive both passes.
      entries.push_back({static_cast<int>(*index), id ? static_cast<int>(*id) : 0, &track});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.index < b.index; });
  // The container's identifiers when they tell the streams apart, positions otherwise.
  std::set<int> seen;
  // One identifier that is missing, zero or repeated turns them off for every stream, so the two
  // numberings never mix. Identifiers 256 and 257 are kept; 1 and 1 at indexes 0 and 1 give track
  // IDs 1 and 2 from the positions.
  const bool useIds = std::all_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.container > 0 && seen.insert(entry.container).second;
  });

  for (const auto& entry : entries) {
    const mpv_node& track = *entry.track;
    const std::string type = textOf(valueOf(track, "type")).value_or("");
    const std::string codec = textOf(valueOf(track, "codec")).value_or("");
    const auto kind = kindOf(type, codec);
    if (!kind) continue;
    // mpv lists a cover picture as a video track; as a stream it would make a sound file look like
    // a film.
    if (flagOf(valueOf(track, "albumart"))) {
      hasArtwork = true;
      continue;
    }
    Stream stream;
    stream.kind = *kind;
    stream.streamIndex = entry.index;
    // mpv numbers the tracks of each type separately, and this is the number its track options
    // take.
    stream.numberOfKind = static_cast<int>(numberOf(valueOf(track, "id")).value_or(0));
    // One is added to the position because the first index is 0, and a track ID here is above
    // zero.
    stream.trackID = useIds ? entry.container : entry.index + 1;
    stream.codecName = codec;
    stream.decodable = decodable(*kind, codec, track);
    stream.language = textOf(valueOf(track, "lang"));
    stream.title = textOf(valueOf(track, "title"));
    stream.isDefault = flagOf(valueOf(track, "default"));
    stream.isForced = flagOf(valueOf(track, "forced"));
    if (*kind == Stream::Kind::Video) {
      const double width = numberOf(valueOf(track, "demux-w")).value_or(0);
      const double height = numberOf(valueOf(track, "demux-h")).value_or(0);
      const double aspect = numberOf(valueOf(track, "demux-par")).value_or(1);
      if (width > 0 && height > 0) {
        // Pixels that are not square widen the picture and leave its height: 720x576 with a pixel
        // aspect of 64/45 gives 1024x576. Without a usable aspect the coded width stands.
        stream.naturalSize = CGSize{aspect > 0 ? width * aspect : width, height};
      }
    }
    media.streams.push_back(std::move(stream));
  }
}
