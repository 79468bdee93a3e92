#include "platform/engine/real/mpv/MpvTrackChoice.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/AVFoundation/AVAsset.h"
#include "platform/engine/VariantChoice.h"
#include "platform/engine/real/ffmpeg/FfmpegStreamInfo.h"
#include "platform/engine/real/mpv/MpvVariantTracks.h"

bool MpvTrackChoice::subtitlesUnchosen(const AVPlayerItem& item) {
  if (item.legibleChoiceMade()) return false;
  const auto& asset = *item.asset();
  if (asset.mediaSelectionGroupForMediaCharacteristic(AVMediaCharacteristicLegible)) return true;
  const auto& tracks = asset.tracks();
  return std::any_of(tracks.begin(), tracks.end(), [](const auto& track) {
    return track->hasMediaCharacteristic(AVMediaCharacteristicLegible);
  });
}

// The real engine's probe describes each track it made with its stream.
double MpvTrackChoice::variantRate(const AVAssetTrack& track) {
  const auto* info = static_cast<const FfmpegStreamInfo*>(track.engineData().get());
  return info ? info->variantBitrate : 0;
}

std::shared_ptr<AVAssetTrack> MpvTrackChoice::chosenVariant(const Context& context) {
  auto video = context.item.asset()->tracksWithMediaType(AVMediaTypeVideo);
  // Only the variants mpv's own reader opened can play (all of them, until its track list is
  // known).
  std::vector<std::shared_ptr<AVAssetTrack>> opened;
  std::copy_if(video.begin(), video.end(), std::back_inserter(opened),
               [&](const auto& track) { return mpvVariantTrack(track, context).has_value(); });
  if (!opened.empty()) video = std::move(opened);
  return variantForPeakBitRate(video, context.item.preferredPeakBitRate(), variantRate);
}

std::optional<int> MpvTrackChoice::mpvVariantTrack(const std::shared_ptr<AVAssetTrack>& track,
                                                   const Context& context) {
  std::vector<CGSize> sizes;
  std::optional<std::size_t> index;
  for (const auto& video : context.item.asset()->tracksWithMediaType(AVMediaTypeVideo)) {
    if (variantRate(*video) <= 0) continue;
    if (video == track) index = sizes.size();
    sizes.push_back(video->naturalSize());
  }
  return index ? MpvVariantTracks::idFor(context.core.media.streams, *index, sizes) : std::nullopt;
}

std::string MpvTrackChoice::choose(MpvSource::Kind kind, const Context& context) {
  if (!context.source) return "no";
  const auto& source = *context.source;
  const auto& item = context.item;
  const auto& asset = item.asset();
  if (kind == MpvSource::Kind::Video) {
    // mpv picks the picture unless the media comes at several bit rates. Its tracks are the
    // variants its own reader opened.
    auto variant = chosenVariant(context);
    if (auto id = variant ? mpvVariantTrack(variant, context) : std::nullopt) {
      return std::to_string(*id);
    }
    auto ref = variant ? source.trackFor(variant) : std::nullopt;
    return ref && ref->kind == kind ? std::to_string(ref->id) : "auto";
  }
  const auto characteristic =
      kind == MpvSource::Kind::Audio ? AVMediaCharacteristicAudible : AVMediaCharacteristicLegible;
  auto idOf = [&](const std::shared_ptr<AVAssetTrack>& track) -> std::optional<std::string> {
    auto ref = track ? source.trackFor(track) : std::nullopt;
    if (!ref || ref->kind != kind) return std::nullopt;
    return std::to_string(ref->id);
  };
  if (auto group = asset->mediaSelectionGroupForMediaCharacteristic(characteristic)) {
    // Before the item is ready its selection is still the group's default.
    auto option =
        context.loaded
            ? item.currentMediaSelection()->selectedMediaOptionInMediaSelectionGroup(group)
            : group->defaultOption();
    if (!option) return "no";
    return idOf(asset->trackWithTrackID(option->trackID())).value_or("no");
  }
  // Without a group, the first enabled track of the kind plays (all are, before the item
  // has reported its tracks). mpv shows one subtitle: while several are enabled (as every
  // track is until the application chooses among sideloaded files), none has been chosen,
  // and none shows rather than one the application may not choose.
  const auto& itemTracks = item.tracks.get();
  std::vector<std::string> enabled;
  if (itemTracks.empty()) {
    for (const auto& track : asset->tracks()) {
      if (auto id = idOf(track)) enabled.push_back(*id);
    }
  } else {
    for (const auto& track : itemTracks) {
      if (!track->isEnabled()) continue;
      if (auto id = idOf(track->assetTrack())) enabled.push_back(*id);
    }
  }
  if (enabled.empty() || (kind == MpvSource::Kind::Subtitle && enabled.size() > 1)) return "no";
  return enabled.front();
}

std::optional<std::size_t> MpvTrackChoice::shownRendition(const Context& context) const {
  if (!context.source || subtitle == "no") return std::nullopt;
  const auto& playlists = context.source->renditionPlaylists();
  for (const auto& track : context.item.asset()->tracks()) {
    auto ref = context.source->trackFor(track);
    if (!ref || ref->kind != MpvSource::Kind::Subtitle || std::to_string(ref->id) != subtitle) {
      continue;
    }
    const auto* info = static_cast<const FfmpegStreamInfo*>(track->engineData().get());
    if (!info || info->renditionPlaylist.empty()) return std::nullopt;
    const auto at = std::find(playlists.begin(), playlists.end(), info->renditionPlaylist);
    return static_cast<std::size_t>(at - playlists.begin());
  }
  return std::nullopt;
}

MpvTrackChoice::Switch MpvTrackChoice::switchTo(
    const std::string& nextAudio, const std::string& nextSubtitle, const std::string& nextVideo,
    bool fetching, int mpvAudio, bool renditions,
    const std::function<std::string(const char*)>& mpvTrack) {
  // Whether mpv reads another track of the kind than `id` (after a choice of its own). Only a
  // reader that fetches as it goes (a playlist) needs to know, and only it waits on the core.
  auto differs = [&](const char* current, const std::string& id) {
    return fetching && mpvTrack(current) != id;
  };
  Switch next;
  if (nextAudio != audio) {
    const bool playing = audio == "auto" && nextAudio == std::to_string(mpvAudio);
    next.refetch = !playing && differs("current-tracks/audio/id", nextAudio);
    audio = nextAudio;
    if (!playing) next.audio = nextAudio;
  }
  if (nextSubtitle != subtitle) {
    next.refetch = next.refetch || (!renditions && differs("current-tracks/sub/id", nextSubtitle));
    subtitle = nextSubtitle;
    next.subtitle = nextSubtitle;
  }
  if (nextVideo != video) {
    next.variantSwitched = video != "auto";
    next.refetch = next.refetch || differs("current-tracks/video/id", nextVideo);
    video = nextVideo;
    next.video = nextVideo;
  }
  return next;
}
