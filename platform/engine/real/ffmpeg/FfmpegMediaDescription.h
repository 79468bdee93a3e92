#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreMedia/CMTime.h"
#include "platform/engine/real/hls/HlsMasterPlaylist.h"

struct AVFormatContext;
class FfmpegInput;

// What an opened container holds, in plain values. It sits between the FFmpeg side of the
// engine and the AV object model: FFmpeg's C headers and the model's headers declare some of
// the same names (AVMediaType), so no file includes both; FfmpegProbe turns this into
// AVAssetContents.
struct FfmpegMediaDescription {
  struct Stream {
    enum class Kind { Video, Audio, Text, BitmapSubtitle, ClosedCaption };
    Kind kind = Kind::Video;
    // The stream's index in the container and its number among streams of its kind (from 1).
    int streamIndex = -1;
    int numberOfKind = 0;
    // The container's track identifier when the container's identifiers tell the streams
    // apart, the position from 1 otherwise.
    std::int32_t trackID = 0;
    std::string codecName;
    bool decodable = false;
    // The language code as the container writes it ("eng", "fre", "und") and the title.
    std::optional<std::string> language;
    // An HLS rendition's NAME is its title.
    std::optional<std::string> title;
    bool isDefault = false;
    bool isForced = false;
    // The peak bit rate of the HLS variant a video stream belongs to (its BANDWIDTH); 0 when
    // the stream is not one of a master playlist's variants.
    double variantBitrate = 0;
    // A subtitle rendition's own media playlist (absolute URL), when the media is an HLS
    // master playlist that names one for this stream.
    std::optional<std::string> renditionPlaylist;
    // Display size of a video stream (the sample aspect ratio applied); zero otherwise.
    CGSize naturalSize;
    CMTime start = kCMTimeZero;
    // Invalid when the container does not say.
    CMTime duration = kCMTimeInvalid;
  };

  // Invalid when unknown (live streams among others).
  CMTime duration = kCMTimeInvalid;
  // Audio, video and subtitle streams in container order; cover pictures are left out.
  std::vector<Stream> streams;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> description;
  // The bytes of the first cover picture (as stored: PNG, JPEG); empty without one.
  std::vector<std::uint8_t> artwork;

  // Reads the description of an opened container (after its stream information was found).
  static FfmpegMediaDescription of(const AVFormatContext& context);
  // A master playlist's variants as its video streams, one per EXT-X-STREAM-INF in the
  // playlist's order, with its BANDWIDTH as the stream's variant bit rate and its RESOLUTION
  // as the stream's size. FFmpeg's HLS reader makes streams only for the variants it has
  // opened by the time it is asked: each variant takes the codec (and, without a RESOLUTION,
  // the size) of the stream FFmpeg made for its bit rate, or of the first variant stream it
  // made. Left as it is when FFmpeg made no video stream of a variant (audio-only variants).
  // Every stream's track identifier is then its position.
  void takeVariantsFrom(const std::vector<HlsMasterPlaylist::Variant>& variants);
  // What a master playlist says of the media read from it: its variants (takeVariantsFrom),
  // its renditions' names and languages in the playlist's order when every stream of their
  // kind is a rendition's, and each subtitle rendition's own playlist when every text stream
  // is one (a playlist from a server, `networkSource`, names files on servers only).
  void takeMasterPlaylist(const HlsMasterPlaylist& playlist, bool networkSource);
  // The same, and for a seekable source of timed text only (a subtitle file), whose
  // container does not say how long it lasts, reads its cues to find where the last one
  // ends. Worker thread.
  static FfmpegMediaDescription read(FfmpegInput& input);
};
