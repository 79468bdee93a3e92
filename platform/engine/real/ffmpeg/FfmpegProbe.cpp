/*
 * Probes a URL asset and turns the plain media description into the contents of the AV object
 * model. What is needed from the asset is copied on the main queue, the blocking open and read run
 * on a global queue, and the result goes back to the main queue for the callback. The conversion
 * itself uses no queue and no FFmpeg input, so a description from another source can go through it
 * as well. The asset is held weakly throughout, so a probe under way does not keep it alive.
 */
#include "platform/engine/real/ffmpeg/FfmpegProbe.h"

#include <algorithm>
#include <map>

#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/core/Dispatch.h"
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"
#include "platform/engine/real/ffmpeg/FfmpegInput.h"
#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"
#include "platform/engine/real/ffmpeg/LanguageTags.h"

namespace {

using Stream = FfmpegMediaDescription::Stream;

// The media type chosen here also decides, through its characteristic, which selection group a
// track joins in contentsOf. The switch has no default, so a compiler can warn when a new kind is
// not handled.
AVMediaType mediaTypeOf(Stream::Kind kind) {
  switch (kind) {
    case Stream::Kind::Video:
      return AVMediaTypeVideo;
    case Stream::Kind::Audio:
      return AVMediaTypeAudio;
    case Stream::Kind::Text:
      return AVMediaTypeText;
    case Stream::Kind::BitmapSubtitle:
      return AVMediaTypeSubtitle;
    case Stream::Kind::ClosedCaption:
      return AVMediaTypeClosedCaption;
  }
  return {};
}

// `stream` points into the description passed to contentsOf, so a Member must not outlive that
// call.
struct Member {
  std::shared_ptr<AVAssetTrack> track;
  const Stream* stream;
};

// Null for no members, so the caller adds no group of that kind.
std::shared_ptr<AVMediaSelectionGroup> makeGroup(const std::vector<Member>& members, bool legible) {
  if (members.empty()) return nullptr;
  std::vector<std::shared_ptr<AVMediaSelectionOption>> options;
  std::shared_ptr<AVMediaSelectionOption> defaultOption;
  for (const auto& [track, stream] : members) {
    AVMediaSelectionOption::Description description;
    description.mediaType = track->mediaType();
    description.extendedLanguageTag = track->extendedLanguageTag();
    // The name shown is the title, else the language's display name, else the bare language tag,
    // else a fixed text. Just a real title also becomes metadata, so the fallbacks cannot be
    // mistaken for one.
    if (stream->title) {
      description.displayName = *stream->title;
      description.commonMetadata.push_back(
          AVMetadataItem::make(AVMetadataCommonIdentifierTitle, *stream->title));
    } else if (const auto& language = description.extendedLanguageTag) {
      description.displayName = languageDisplayName(*language).value_or(*language);
    } else {
      description.displayName = "Unknown language";
    }
    description.mediaCharacteristics.push_back(legible ? AVMediaCharacteristicLegible
                                                       : AVMediaCharacteristicAudible);
    description.trackID = track->trackID();
    auto option = AVMediaSelectionOption::make(std::move(description));
    // Subtitles are shown at first only when the media says they must be.
    const bool preferred = legible ? stream->isForced : stream->isDefault;
    // The first preferred stream wins when several carry the flag.
    if (preferred && !defaultOption) defaultOption = option;
    options.push_back(std::move(option));
  }
  // Audio always plays something.
  if (!defaultOption && !legible) defaultOption = options.front();
  // The default is null for a legible group without a forced stream, which leaves subtitles off at
  // first.
  return AVMediaSelectionGroup::make(std::move(options), legible, defaultOption);
}

// Absent texts add no item, and the pointers in the table avoid copying the strings. The order is
// title, artist, description, then artwork.
void addMetadata(const FfmpegMediaDescription& media, AVAssetContents& contents) {
  const std::pair<const std::optional<std::string>*, const AVMetadataIdentifier*> texts[] = {
      {&media.title, &AVMetadataCommonIdentifierTitle},
      {&media.artist, &AVMetadataCommonIdentifierArtist},
      {&media.description, &AVMetadataCommonIdentifierDescription},
  };
  for (const auto& [value, identifier] : texts) {
    if (*value) contents.commonMetadata.push_back(AVMetadataItem::make(*identifier, **value));
  }
  if (!media.artwork.empty()) {
    contents.commonMetadata.push_back(
        AVMetadataItem::make(AVMetadataCommonIdentifierArtwork, AVMetadataData(media.artwork)));
  }
}

}  // namespace

AVAssetContents FfmpegProbe::contentsOf(const FfmpegMediaDescription& media,
                                        const std::weak_ptr<AVAsset>& asset, NSErrorPtr& error) {
  AVAssetContents contents;
  // An unknown length becomes indefinite here, and streams without a duration of their own take
  // over this value below.
  contents.duration = CMTIME_IS_VALID(media.duration) ? media.duration : kCMTimeIndefinite;
  std::vector<Member> audible;
  std::vector<Member> legible;
  bool playable = false;
  for (const auto& stream : media.streams) {
    AVAssetTrack::Description description;
    description.trackID = stream.trackID;
    description.mediaType = mediaTypeOf(stream.kind);
    description.timeRange = CMTimeRangeMake(
        stream.start, CMTIME_IS_VALID(stream.duration) ? stream.duration : contents.duration);
    description.naturalSize = stream.naturalSize;
    if (stream.language) {
      // A code with no matching tag sets neither field, so a track has both the code and the tag
      // or neither.
      if (auto tag = languageTagForContainerCode(*stream.language)) {
        description.languageCode = *stream.language;
        description.extendedLanguageTag = *tag;
      }
    }
    description.playable = stream.decodable;
    // Carries what playback needs to find the stream again. The index is -1 for an HLS variant
    // that FFmpeg has not opened, so numberOfKind and the bit rate have to identify it.
    description.engineData = std::make_shared<const FfmpegStreamInfo>(
        FfmpegStreamInfo{stream.streamIndex, stream.numberOfKind, stream.codecName,
                         stream.variantBitrate, stream.renditionPlaylist.value_or("")});
    // Has to be worked out before the description is moved into the track.
    const auto characteristic = AVMediaCharacteristicForMediaType(description.mediaType);
    playable = playable || (stream.decodable && characteristic != AVMediaCharacteristicLegible);
    auto track = AVAssetTrack::make(std::move(description), asset);
    // The member shares the track, so it must be added before the pointer is moved into
    // contents.tracks.
    if (characteristic == AVMediaCharacteristicAudible) audible.push_back({track, &stream});
    if (characteristic == AVMediaCharacteristicLegible) legible.push_back({track, &stream});
    contents.tracks.push_back(std::move(track));
  }
  // Unlike `playable`, this test lets legible tracks count: a subtitle file passes, while media
  // without any streams fails because none_of is true for an empty list.
  if (std::none_of(contents.tracks.begin(), contents.tracks.end(),
                   [](const auto& track) { return track->isPlayable(); })) {
    error = FfmpegErrors::unsupportedMedia();
    return {};
  }
  // Timed text alone (a subtitle file) loads, but there is nothing to play.
  contents.playable = playable;
  if (auto group = makeGroup(audible, false)) {
    contents.mediaSelectionGroups[AVMediaCharacteristicAudible] = group;
  }
  if (auto group = makeGroup(legible, true)) {
    contents.mediaSelectionGroups[AVMediaCharacteristicLegible] = group;
  }
  addMetadata(media, contents);
  return contents;
}

void FfmpegProbe::probe(const std::shared_ptr<AVURLAsset>& asset,
                        std::function<void(AVAssetContents, NSErrorPtr)> done,
                        std::shared_ptr<HttpLayerLoad> load) {
  assertMainQueue();
  FfmpegSource source = FfmpegSource::fromAsset(*asset);
  // A load handed in for a file or an unsupported URL is dropped.
  if (source.kind == FfmpegSource::Kind::Network) source.load = std::move(load);
  std::weak_ptr<AVAsset> weakAsset = asset;
  DispatchQueue::global().async([source = std::move(source), weakAsset, done = std::move(done)] {
    NSErrorPtr error;
    AVAssetContents contents;
    // No cancel function is given, so the stall timeout is what bounds a silent server. The input
    // is closed at the end of this block, before the result is sent to the main queue.
    if (auto input = FfmpegInput::open(source, nullptr, error)) {
      contents = contentsOf(FfmpegMediaDescription::read(*input), weakAsset, error);
    }
    // Queued on success and failure alike, even if the asset is gone by then. The lambda is
    // mutable because captured values would otherwise be const and the moves would copy.
    DispatchQueue::main().async([done, contents = std::move(contents), error]() mutable {
      done(std::move(contents), std::move(error));
    });
  });
}
