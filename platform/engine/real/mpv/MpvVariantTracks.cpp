/*
 * Finds mpv's video track for a variant by its place in the list, or by matching picture sizes in
 * order when mpv opened fewer variants.
 */
#include "platform/engine/real/mpv/MpvVariantTracks.h"

std::optional<int> MpvVariantTracks::idFor(const std::vector<FfmpegMediaDescription::Stream>& core,
                                           std::size_t index, const std::vector<CGSize>& variants) {
  std::vector<const FfmpegMediaDescription::Stream*> tracks;
  for (const auto& stream : core) {
    if (stream.kind == FfmpegMediaDescription::Stream::Kind::Video) tracks.push_back(&stream);
  }
  if (index >= variants.size()) return std::nullopt;
  // Sizes are not compared here, so variants of unknown size are found too.
  if (tracks.size() == variants.size()) return tracks[index]->numberOfKind;
  // Walked in order: a variant whose size is the next track's is that track.
  std::size_t next = 0;
  // With variants 360p, 720p and 1080p and tracks 360p and 1080p, index 2 skips 720p and gets the
  // second track; index 1 gets none.
  for (std::size_t i = 0; i <= index; ++i) {
    const bool opened = next < tracks.size() && variants[i].width > 0 &&
                        variants[i].width == tracks[next]->naturalSize.width &&
                        variants[i].height == tracks[next]->naturalSize.height;
    if (i == index) return opened ? std::optional(tracks[next]->numberOfKind) : std::nullopt;
    if (opened) ++next;
  }
  return std::nullopt;
}
