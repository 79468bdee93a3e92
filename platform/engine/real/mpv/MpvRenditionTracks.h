#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/real/hls/HlsSubtitleDocument.h"
#include "platform/engine/real/mpv/MpvCoreLink.h"
#include "platform/engine/real/mpv/MpvNetworkLoads.h"
#include "platform/engine/real/mpv/MpvSource.h"
#include "platform/engine/real/mpv/MpvSubtitleRenditions.h"

class HttpLayerLoad;

// An HLS source's subtitle renditions as tracks of the item's core, and the cues of the one
// mpv shows delivered as the position passes them. What was read, and the cue clock, are
// MpvSubtitleRenditions'; this gives them to mpv:
//
//   the item loaded ──> waits: the renditions read through the source's load of the HTTP
//   layer and assembled on worker threads (the media's first presentation time asked of the
//   core between the two, on the main queue) ──> sub-add ×N, without waiting on the core
//   ──> every reply (commandReplied) ──> the track list, without waiting (propertyRead)
//   ──> added: mpv's id of each rendition's track, found by its title ──> ready
//
// Main queue only, like the playback that owns it; a worker's result that comes after it
// has gone does nothing.
class MpvRenditionTracks {
 public:
  using Cue = HlsSubtitleDocument::Cue;
  struct Handlers {
    // Every rendition was added (or could not be): mpv's id of each one's track, in the
    // order of the source's rendition playlists (absent for one that has none).
    std::function<void(std::vector<std::optional<int>> trackIds)> added;
    // The index, among the source's rendition playlists, of the one mpv shows; absent when
    // it shows none.
    std::function<std::optional<std::size_t>()> shown;
    // A text for the item's outputs.
    std::function<void(const std::string&)> deliver;
  };
  // The reply to a command that adds a subtitle rendition (seeks number theirs from 1).
  static constexpr std::uint64_t kRenditionAdded = std::uint64_t(1) << 62;
  // The reply to a subtitle track chosen without waiting.
  static constexpr std::uint64_t kSubtitleChosen = kRenditionAdded + 1;
  // The reply carrying the track list once every rendition was added.
  static constexpr std::uint64_t kRenditionsListed = kRenditionAdded + 2;

  MpvRenditionTracks(MpvCoreLink& core, Handlers handlers);
  MpvRenditionTracks(const MpvRenditionTracks&) = delete;
  MpvRenditionTracks& operator=(const MpvRenditionTracks&) = delete;

  // Whether the item waits for its renditions to become tracks of their own (so that any of
  // them can be chosen, and shows its first cue, once the item is ready). The first time,
  // those of `source` are read through `loads` and added.
  bool waits(const MpvSource* source, const MpvNetworkLoads& loads);
  // A reply to one of the core's commands: true when it was one adding a rendition.
  bool commandReplied(std::uint64_t id);

  // Tells mpv to show subtitle track `sid`; among renditions, without waiting (true): mpv
  // decodes the whole track as it takes the choice, holding its core (100,000 cues: half a
  // second), and playback stands still meanwhile. Until it replies (choiceReplied), the
  // position is mpv's when the first such choice was sent (`position`, asked then), and mpv
  // is not asked (the question would wait for the decoding). Other choices wait, so that
  // mpv's tracks read back at once are the ones chosen.
  bool chooseSubtitle(const std::string& sid,
                      const std::function<std::optional<double>()>& position);
  void choiceReplied(std::uint64_t id) {
    if (id == kSubtitleChosen && choices_ > 0) --choices_;
  }
  // A choice sent without waiting that mpv has not taken yet: its picture may still show the
  // subtitles chosen before.
  bool choosing() const { return choices_ > 0; }
  // mpv's position: `ask`'s answer, unless a choice is under way.
  std::optional<double> position(const std::function<std::optional<double>()>& ask) const {
    return choices_ > 0 ? positionWhenChosen_ : ask();
  }

  // A property asked of the core without waiting: true when it was the track list the
  // renditions' tracks are found in (`property` null when mpv could not answer).
  bool propertyRead(std::uint64_t id, const mpv_event_property* property);

  // Whether the source has renditions whose cues are known.
  bool any() const { return renditions_.any(); }
  // The cues of the rendition mpv shows; null when it shows no rendition.
  const std::vector<Cue>* shownCues() const;
  // Delivers the shown rendition's cues as the position reaches `position`.
  void deliverCues(double position);
  // The item moved (a seek, another rendition): the clock starts again at the next position.
  void restartClock() { renditions_.restartClock(); }
  // mpv told its position while the item is ready: the shown rendition's cues up to there
  // are delivered, unless mpv is `moving` (where a seek, or renditions just chosen, leave the
  // item is known once mpv has restarted there: the clock starts again).
  void positionTold(double position, bool moving) {
    if (moving) {
      restartClock();
    } else {
      deliverCues(position);
    }
  }
  // The item moved to `position`: the shown rendition's text of that moment is delivered.
  void deliverCuesFrom(double position) {
    restartClock();
    deliverCues(position);
  }

 private:
  void read(std::vector<MpvSubtitleRenditions::Assembled> renditions);
  void added();

  MpvCoreLink& core_;
  const Handlers handlers_;
  MpvSubtitleRenditions renditions_;
  std::size_t choices_ = 0;
  std::optional<double> positionWhenChosen_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
