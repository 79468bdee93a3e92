/*
 * Works out what mpv must open for an asset and which track number stands for each of its tracks.
 * forAsset settles on one URL asset as the main media, reads its location and request options, and
 * numbers its tracks per kind into embedded_. A plain asset then takes those numbers over, with
 * new ones for subtitle renditions; a composition maps its own tracks onto them and adds subtitle
 * files from other assets. trackFor answers from the resulting tracks_.
 */
#include "platform/engine/real/MpvSource.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <map>
#include <string_view>

#include "platform/AVFoundation/AVMutableComposition.h"
#include "platform/AVFoundation/AVURLAsset.h"
#include "platform/Foundation/NSHTTPCookie.h"
#include "platform/engine/real/FfmpegStreamInfo.h"

namespace {

// Media types outside these three characteristics give nothing, and callers leave such tracks out
// of the numbering.
std::optional<MpvSource::Kind> kindOf(const AVMediaType& mediaType) {
  const auto characteristic = AVMediaCharacteristicForMediaType(mediaType);
  if (characteristic == AVMediaCharacteristicVisual) return MpvSource::Kind::Video;
  if (characteristic == AVMediaCharacteristicAudible) return MpvSource::Kind::Audio;
  if (characteristic == AVMediaCharacteristicLegible) return MpvSource::Kind::Subtitle;
  return std::nullopt;
}

std::string lowercase(std::string text) {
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
  // Lowercased because URL schemes ignore case: "HTTP" counts as a network source too.
  const std::string scheme = lowercase(url.scheme());
  network = scheme == "http" || scheme == "https";
  if (network) return url.absoluteString();
  if (scheme == "file" && !url.path().empty()) return url.path();
  return std::nullopt;
}

// An empty name fails, and so does one with a space, a colon or a line break, since those would
// end the name early in a header line.
bool isHeaderToken(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool isSafeHeaderText(const std::string& text) {
  // The length 3 is given because the list contains a null character, at which a plain C string
  // would stop after two.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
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
      // The inner break leaves only the track loop; this one stops an audio track's asset from
      // replacing the one found for the picture.
      if (source.mediaAsset_) break;
    }
  }
  // Also reached when a plain asset is not a URL asset, as the cast then gives null.
  if (!source.mediaAsset_) return nothingToPlay();
  auto location = locationOf(source.mediaAsset_->URL(), source.network_);
  if (!location) return unsupportedURL();
  source.location_ = *location;
  // Needs mediaAsset_ to be set, because the options are read from it.
  if (source.network_) source.readRequestOptions(source.mediaAsset_->URL());

  // Comes before both branches: a plain asset copies embedded_, and a composition looks its source
  // tracks up in it.
  source.mapTracksOf(*source.mediaAsset_);
  if (!composition) {
    source.tracks_ = source.embedded_;
    source.mapSubtitleRenditions();
    return source;
  }
  // Subtitle files are numbered after the main media's own subtitle tracks, so those are counted
  // first.
  int embeddedSubtitles = 0;
  for (const auto& mapping : source.embedded_) {
    if (mapping.ref.kind == Kind::Subtitle) ++embeddedSubtitles;
  }
  for (const auto& track : composition->tracks()) {
    auto sourceTrack = sourceOf(track);
    auto owner = urlAssetOf(track);
    if (!owner) continue;
    // Compares the asset objects, not their URLs. From other assets only subtitle tracks are
    // taken; their audio and video are skipped below.
    if (owner == source.mediaAsset_) {
      if (auto ref = source.embeddedTrackFor(sourceTrack)) source.tracks_.push_back({track, *ref});
      continue;
    }
    if (kindOf(track->mediaType()) != Kind::Subtitle) continue;
    bool network = false;
    auto file = locationOf(owner->URL(), network);
    if (!file) continue;
    auto known = std::find(source.subtitleFiles_.begin(), source.subtitleFiles_.end(), *file);
    // Taken before push_back, which may invalidate the iterator. For a new file it equals the old
    // size, which is the place the file is about to get; a file already listed keeps its place and
    // is not added twice.
    const int index = static_cast<int>(known - source.subtitleFiles_.begin());
    if (known == source.subtitleFiles_.end()) source.subtitleFiles_.push_back(*file);
    // Track numbers start at 1: with two embedded subtitle tracks, the first file has index 0 and
    // gets 2 + 0 + 1 = 3.
    source.tracks_.push_back({track, TrackRef{Kind::Subtitle, embeddedSubtitles + index + 1}});
  }
  return source;
}

// Gives each subtitle track that has a rendition playlist a new number after the embedded
// subtitles and subtitle files. The numbers follow the order of renditionPlaylists_, so that order
// must be kept when the playlists are loaded.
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
    if (info.renditionPlaylist.empty()) continue;
    renditionPlaylists_.push_back(info.renditionPlaylist);
    // The playlist was just added, so its list's size is already its place counted from 1. With
    // two embedded subtitles and no files, the first rendition gets 3 and the second 4.
    mapping.ref.id = embeddedSubtitles + static_cast<int>(subtitleFiles_.size()) +
                     static_cast<int>(renditionPlaylists_.size());
  }
}

void MpvSource::mapTracksOf(const AVAsset& asset) {
  std::map<Kind, int> counts;
  for (const auto& track : asset.tracks()) {
    if (auto kind = kindOf(track->mediaType())) {
      // Each kind counts separately from 1: video, audio, audio, subtitle become video 1, audio 1,
      // audio 2, subtitle 1.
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

// Finds a track by identity among those that can be selected; one that forAsset left out gives
// nothing.
std::optional<MpvSource::TrackRef> MpvSource::trackFor(
    const std::shared_ptr<AVAssetTrack>& track) const {
  for (const auto& mapping : tracks_) {
    if (mapping.track.lock() == track) return mapping.ref;
  }
  return std::nullopt;
}

void MpvSource::readRequestOptions(const NSURL& url) {
  const auto& options = mediaAsset_->options();
  if (auto it = options.find(AVURLAssetHTTPHeaderFieldsKey); it != options.end()) {
    // The pointer form of any_cast gives null for a value of another type, so such an option is
    // ignored instead of throwing.
    if (const auto* headers = std::any_cast<std::map<std::string, std::string>>(&it->second)) {
      for (const auto& [name, value] : *headers) {
        // A name or value that could split the request is dropped.
        if (!isHeaderToken(name) || !isSafeHeaderText(value)) continue;
        // Header names ignore case. The user agent is kept apart from headerFields_, so it does
        // not count as one of the source's own fields there.
        if (lowercase(name) == "user-agent") {
          userAgent_ = value;
        } else {
          headerFields_.push_back(name + ": " + value);
        }
      }
    }
  }
  if (auto it = options.find(AVURLAssetHTTPCookiesKey); it != options.end()) {
    if (const auto* jar = std::any_cast<std::vector<NSHTTPCookie>>(&it->second)) {
      const std::string hostKey =
          url.host() + (url.port() ? ":" + std::to_string(*url.port()) : std::string());
      std::string lines;
      for (const auto& cookie : *jar) {
        // A semicolon in the value would end it early and turn the rest into a cookie attribute.
        if (!cookie.matchesURL(url) || !isHeaderToken(cookie.name) ||
            !isSafeHeaderText(cookie.value + cookie.domain + cookie.path) ||
            cookie.value.find(';') != std::string::npos) {
          continue;
        }
        // The HTTP client sends each cookie only to requests whose path starts with the
        // cookie's and whose host (with its port, when the URL names one) ends with the
        // cookie's domain: a domain cookie keeps its leading dot (subdomains), and the host
        // the media comes from gets its own line.
        const std::string line = cookie.name + "=" + cookie.value + "; path=" + cookie.path;
        if (cookie.domain.starts_with('.')) lines += line + "; domain=" + cookie.domain + "\n";
        // On host "a.b" with port 8080, a cookie for ".a.b" gets two lines, for ".a.b" and
        // "a.b:8080"; one for "a.b" gets only the second, and one for ".b" only the first.
        if (lowercase(cookie.domain.starts_with('.') ? cookie.domain.substr(1) : cookie.domain) ==
            lowercase(url.host())) {
          lines += line + "; domain=" + hostKey + "\n";
        }
      }
      if (!lines.empty()) cookies_ = lines;
    }
  }
}
