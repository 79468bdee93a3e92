/*
 * Works out what mpv loads for an asset and which mpv track plays each of the asset's tracks.
 * forAsset picks the URL asset that supplies the media, checks its URL and numbers its tracks into
 * embedded_, which has to be filled before anything else is mapped. A URL asset then starts from a
 * copy of that table, with its subtitle renditions renumbered; a composition resolves each track
 * through its first segment to an embedded track or a subtitle file. trackFor later searches the
 * resulting tracks_.
 */
#include "platform/engine/real/mpv/MpvSource.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <map>

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"

namespace {

// A media type with none of these characteristics gets no kind, so mapTracksOf leaves it
// unnumbered and it doesn't shift the ids of the other tracks.
std::optional<MpvSource::Kind> kindOf(const AVMediaType& mediaType) {
  const auto characteristic = AVMediaCharacteristicForMediaType(mediaType);
  if (characteristic == AVMediaCharacteristicVisual) return MpvSource::Kind::Video;
  if (characteristic == AVMediaCharacteristicAudible) return MpvSource::Kind::Audio;
  if (characteristic == AVMediaCharacteristicLegible) return MpvSource::Kind::Subtitle;
  return std::nullopt;
}

std::string lowercase(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

NSErrorPtr unsupportedURL() {
  return NSError::make("NSURLErrorDomain", -1002, "unsupported URL",
                       "Only file, http and https media can be played.");
}

NSErrorPtr nothingToPlay() {
  return NSError::make("AVFoundationErrorDomain", -11829, "Cannot Open",
                       "The item has no media to play.");
}

// Where mpv finds `url`: a file's path, or the URL itself for http(s).
std::optional<std::string> locationOf(const NSURL& url, bool& network) {
  const std::string scheme = lowercase(url.scheme());
  network = scheme == "http" || scheme == "https";
  if (network) return url.absoluteString();
  // A file URL with an empty path is refused like an unknown scheme: forAsset fails for the media
  // itself, but merely skips a sideloaded subtitle track.
  if (scheme == "file" && !url.path().empty()) return url.path();
  return std::nullopt;
}

// The first segment's source track of a composition track (the track itself otherwise).
std::shared_ptr<AVAssetTrack> sourceOf(const std::shared_ptr<AVAssetTrack>& track) {
  auto compositionTrack = std::dynamic_pointer_cast<AVMutableCompositionTrack>(track);
  if (!compositionTrack) return track;
  const auto& segments = compositionTrack->segments();
  return segments.empty() ? nullptr : segments.front().sourceTrack;
}

// The URL asset a track plays from: for a composition track, the asset its first segment
// keeps (the source track's own reference to it is weak).
std::shared_ptr<AVURLAsset> urlAssetOf(const std::shared_ptr<AVAssetTrack>& track) {
  if (auto compositionTrack = std::dynamic_pointer_cast<AVMutableCompositionTrack>(track)) {
    const auto& segments = compositionTrack->segments();
    return segments.empty() ? nullptr
                            : std::dynamic_pointer_cast<AVURLAsset>(segments.front().sourceAsset);
  }
  return track ? std::dynamic_pointer_cast<AVURLAsset>(track->asset()) : nullptr;
}

}  // namespace

HttpRequestRules MpvSource::requestRulesOf(const AVURLAsset& asset) {
  std::map<std::string, std::string> fields;
  std::vector<NSHTTPCookie> cookies;
  const auto& options = asset.options();
  if (auto it = options.find(AVURLAssetHTTPHeaderFieldsKey); it != options.end()) {
    // The pointer form of any_cast yields null for a value of another type, so such an option is
    // ignored instead of throwing.
    if (const auto* given = std::any_cast<std::map<std::string, std::string>>(&it->second)) {
      fields = *given;
    }
  }
  if (auto it = options.find(AVURLAssetHTTPCookiesKey); it != options.end()) {
    if (const auto* given = std::any_cast<std::vector<NSHTTPCookie>>(&it->second)) {
      cookies = *given;
    }
  }
  return HttpRequestRules(asset.URL().absoluteString(), fields, std::move(cookies));
}

std::variant<MpvSource, NSErrorPtr> MpvSource::forAsset(const std::shared_ptr<AVAsset>& asset) {
  MpvSource source;
  auto composition = std::dynamic_pointer_cast<AVMutableComposition>(asset);
  if (!composition) {
    source.mediaAsset_ = std::dynamic_pointer_cast<AVURLAsset>(asset);
  } else {
    // The picture's source, else the sound's.
    for (const auto& kind : {AVMediaTypeVideo, AVMediaTypeAudio}) {
      for (const auto& track : composition->tracksWithMediaType(kind)) {
        if (auto media = urlAssetOf(track)) {
          source.mediaAsset_ = media;
          break;
        }
      }
      // The break above leaves only the track loop; this one keeps an audio track from replacing
      // the asset already found for the video.
      if (source.mediaAsset_) break;
    }
  }
  if (!source.mediaAsset_) return nothingToPlay();
  auto location = locationOf(source.mediaAsset_->URL(), source.network_);
  if (!location) return unsupportedURL();
  source.location_ = *location;
  if (source.network_) source.requestRules_ = requestRulesOf(*source.mediaAsset_);

  source.mapTracksOf(*source.mediaAsset_);
  if (!composition) {
    source.tracks_ = source.embedded_;
    source.mapSubtitleRenditions();
    return source;
  }
  // Counts every subtitle track of the media asset, even those the composition doesn't use,
  // because the external files are numbered after all of them.
  int embeddedSubtitles = 0;
  for (const auto& mapping : source.embedded_) {
    if (mapping.ref.kind == Kind::Subtitle) ++embeddedSubtitles;
  }
  for (const auto& track : composition->tracks()) {
    auto sourceTrack = sourceOf(track);
    auto owner = urlAssetOf(track);
    if (!owner) continue;
    // Compares asset objects, not URLs. A track whose source isn't among the embedded ones stays
    // unmapped, and trackFor returns nullopt for it.
    if (owner == source.mediaAsset_) {
      if (auto ref = source.embeddedTrackFor(sourceTrack)) source.tracks_.push_back({track, *ref});
      continue;
    }
    if (kindOf(track->mediaType()) != Kind::Subtitle) continue;
    bool network = false;
    auto file = locationOf(owner->URL(), network);
    if (!file) continue;
    // Tracks from the same location share one file and one id, with the request rules of the first
    // owner. The index is taken before push_back, which may invalidate the iterator. With 2
    // embedded subtitles, the second distinct file has index 1 and id 2 + 1 + 1 = 4.
    auto known = std::find(source.subtitleFiles_.begin(), source.subtitleFiles_.end(), *file);
    const int index = static_cast<int>(known - source.subtitleFiles_.begin());
    if (known == source.subtitleFiles_.end()) {
      source.subtitleFiles_.push_back(*file);
      // Pushed together with the file so that both vectors keep the same indexes, which
      // subtitleRequestRules(i) relies on.
      source.subtitleRules_.push_back(network ? std::optional(requestRulesOf(*owner))
                                              : std::nullopt);
    }
    source.tracks_.push_back({track, TrackRef{Kind::Subtitle, embeddedSubtitles + index + 1}});
  }
  return source;
}

void MpvSource::mapSubtitleRenditions() {
  int embeddedSubtitles = 0;
  for (const auto& mapping : embedded_) {
    if (mapping.ref.kind == Kind::Subtitle) ++embeddedSubtitles;
  }
  for (auto& mapping : tracks_) {
    auto track = mapping.track.lock();
    if (mapping.ref.kind != Kind::Subtitle || !track || !track->engineData()) continue;
    // The real engine's probe describes each track it made with its stream.
    const auto& info = *static_cast<const FfmpegStreamInfo*>(track->engineData().get());
    // A subtitle track without a playlist of its own keeps its embedded id.
    if (info.renditionPlaylist.empty()) continue;
    renditionPlaylists_.push_back(info.renditionPlaylist);
    // The playlist was just pushed, so the size already counts it and ids start one past the
    // earlier tracks. Renditions are among the embedded subtitles too: with 3 subtitle tracks, all
    // renditions, and no subtitle files, ids 1, 2, 3 become 4, 5, 6.
    mapping.ref.id = embeddedSubtitles + static_cast<int>(subtitleFiles_.size()) +
                     static_cast<int>(renditionPlaylists_.size());
  }
}

void MpvSource::mapTracksOf(const AVAsset& asset) {
  std::map<Kind, int> counts;
  for (const auto& track : asset.tracks()) {
    if (auto kind = kindOf(track->mediaType())) {
      // A kind's count starts at zero and is incremented before use, so ids start at 1: video,
      // audio, audio, subtitle gives video 1, audio 1, audio 2, subtitle 1.
      embedded_.push_back({track, TrackRef{*kind, ++counts[*kind]}});
    }
  }
}

std::optional<MpvSource::TrackRef> MpvSource::embeddedTrackFor(
    const std::shared_ptr<AVAssetTrack>& sourceTrack) const {
  for (const auto& mapping : embedded_) {
    if (mapping.track.lock() == sourceTrack) return mapping.ref;
  }
  return std::nullopt;
}

std::optional<MpvSource::TrackRef> MpvSource::trackFor(
    const std::shared_ptr<AVAssetTrack>& track) const {
  for (const auto& mapping : tracks_) {
    // Mappings hold weak references, so one whose track is gone locks to null and can't match a
    // live track.
    if (mapping.track.lock() == track) return mapping.ref;
  }
  return std::nullopt;
}
