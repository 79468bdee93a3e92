#pragma once

#include <optional>

#include <mpv/client.h>

#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"

// The description of the media an mpv core has opened, from what the core tells of it: its
// track list, its duration and its metadata. mpv reads the container with the same FFmpeg
// demuxers as the probe, so the description is the one the probe would give, but for what
// the core does not show: the bytes of a cover picture (`hasArtwork` says there is one) and
// the streams' own durations (each track lasts as long as the media).
struct MpvMediaDescription {
  FfmpegMediaDescription media;
  // The media has a cover picture, whose bytes the core does not give.
  bool hasArtwork = false;
  // The id of the audio track mpv plays (its own choice until told otherwise); 0 for none.
  int selectedAudio = 0;

  // From mpv's "track-list" (an array of maps). External tracks (subtitle files added beside
  // the media) are not the media's and are left out.
  void readTracks(const mpv_node& trackList);
  // From mpv's "duration": absent when unknown.
  void readDuration(std::optional<double> seconds);
  // From mpv's "metadata" map (null when it has none).
  void readMetadata(const mpv_node* metadata);
};
