#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AVFoundation/AVAssetTrack.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/engine/real/mpv/MpvMediaDescription.h"
#include "platform/engine/real/mpv/MpvSource.h"

// Which of mpv's tracks play the item's choice, and which mpv was last told ("aid", "sid",
// "vid": a track id, "no", or "auto" for mpv's own choice).
//
// Audio and subtitles follow the item's media selection (before the item is ready, the
// group's default; without a group, the first enabled track of the kind, and no subtitle
// while several are enabled). The picture is
// mpv's to pick unless the media comes at several bit rates: then the variant the item's
// peak bit rate chooses, among those mpv's own reader opened (all of them until its track
// list is known). Main queue only, like the playback that owns it.
class MpvTrackChoice {
 public:
  // What the choice is made from: the item, its source (null before the asset is known),
  // what the core told of the media, and whether the item is ready.
  struct Context {
    const AVPlayerItem& item;
    const MpvSource* source;
    const MpvMediaDescription& core;
    bool loaded;
  };

  // Whether the item has subtitles to choose from (a legible group, or legible tracks) and
  // they were not chosen since its selection was reset as it became ready.
  static bool subtitlesUnchosen(const AVPlayerItem& item);
  // The bit rate of the HLS variant a track plays (0 for any other track).
  static double variantRate(const AVAssetTrack& track);
  // mpv's value for the kind's track that plays the item's choice.
  static std::string choose(MpvSource::Kind kind, const Context& context);
  // The variant the item's peak bit rate chooses among those mpv can play; null unless the
  // media has variants.
  static std::shared_ptr<AVAssetTrack> chosenVariant(const Context& context);
  // mpv's id of the track that plays a variant; absent when mpv's reader did not open it (or
  // before mpv's track list is known).
  static std::optional<int> mpvVariantTrack(const std::shared_ptr<AVAssetTrack>& track,
                                            const Context& context);
  // The index, among the source's rendition playlists, of the subtitle rendition mpv shows;
  // absent when it shows none.
  std::optional<std::size_t> shownRendition(const Context& context) const;

  // What mpv is to be told when the item's choice is `audio`, `subtitle` and `video`, and
  // what follows: the kinds to send (absent: mpv has it), whether the picture went from one
  // variant to another, and whether mpv's reader must fetch the new renditions (`fetching`:
  // a playlist's reader, which fetches as it goes; `mpvTrack` answers mpv's current track of
  // a kind, asked only then). mpv's own choice of audio, made before the asset's tracks were
  // known (`mpvAudio`), may be the one chosen already. Subtitle renditions (`renditions`) are
  // loaded whole as tracks of their own: nothing to fetch. The choice becomes what mpv was
  // last told.
  struct Switch {
    std::optional<std::string> audio;
    std::optional<std::string> subtitle;
    std::optional<std::string> video;
    bool variantSwitched = false;
    bool refetch = false;
  };
  Switch switchTo(const std::string& audio, const std::string& subtitle, const std::string& video,
                  bool fetching, int mpvAudio, bool renditions,
                  const std::function<std::string(const char*)>& mpvTrack);
  // Whether the choice differs from what mpv was last told.
  bool changes(const std::string& audio, const std::string& subtitle,
               const std::string& video) const {
    return audio != this->audio || subtitle != this->subtitle || video != this->video;
  }

  // What mpv was last told.
  std::string audio;
  std::string subtitle;
  std::string video = "auto";
};
