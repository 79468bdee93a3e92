#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/engine/real/mpv/MpvLoadedRanges.h"

// The item's timeline once it is ready: its duration (no known end for a live stream), the
// end bound that seeks and the end are judged against (the forward playback end time within
// the media, else the media's end), whether mpv can play it backwards (a local file, not
// its network cache), where a seek lands, mpv's position across joins of encodings, and
// what the item reports of it as it becomes ready. Main queue only, like the playback that owns it.
class MpvItemTimeline {
 public:
  // The item became ready: its duration is the asset's, else mpv's (`mpvDuration`, asked
  // only then), else unknown (a live stream). Reports the item's duration.
  void ready(AVPlayerItem& item, const std::function<std::optional<double>()>& mpvDuration);
  // Then, after its tracks: the ranges of media with an end (a live stream's are its
  // cache's, which the owner reports) and what the item can do.
  void reportAbilities(AVPlayerItem& item, bool plainLocalFile);
  bool live() const { return duration_ <= 0; }
  // Seconds; 0 with no known end (live).
  double duration() const { return duration_; }
  bool reversible() const { return reversible_; }
  // The end bound in seconds; 0 for none (a live stream without a forward end time).
  double endBound(const AVPlayerItem* item) const;
  // mpv's end time for the item playing forward (its forward playback end time) or
  // backward (its reverse playback end time); absent for none.
  static std::optional<double> endTime(const AVPlayerItem* item, bool backward);
  // Where a seek to `time` goes: never past the end bound of a ready item, and within what
  // can be reached of a live stream (`ranges`).
  double seekTarget(const AVPlayerItem* item, CMTime time, bool loaded,
                    const MpvLoadedRanges& ranges) const;

  // Where encodings join (HLS discontinuities, from the first media playlist: their
  // timestamps start again); true when these are the first joins known (none are taken
  // after), so that the owner watches mpv's position from now on and no join goes by unseen.
  bool setJoins(std::vector<double> joins);
  // mpv's position `raw` on the item's timeline, across the joins: played forward, mpv's
  // position goes back where the next encoding's timestamps start again, and the item is at
  // that join and runs on from it (encodings whose timestamps start where the first's did,
  // as packagers write them).
  double joinedPosition(double raw, bool backward) const;
  // Where a seek lands is mpv's reckoning: timestamps from there on are taken as they come.
  void seeked() {
    lastRawPosition_.reset();
    timelineOffset_ = 0;
  }
  // The position at mpv's end (`raw`, absent when unknown) against the end bound `end`: the
  // end of the last encoding joined is the item's end, whether or not the joins were all
  // seen go by (within `slack`).
  std::optional<double> positionAtEnd(std::optional<double> raw, double end, double slack,
                                      bool backward) const;

 private:
  double duration_ = 0;
  bool reversible_ = false;
  std::vector<double> joins_;
  // What mpv's positions gain after the last join passed.
  mutable double timelineOffset_ = 0;
  mutable std::optional<double> lastRawPosition_;
};
