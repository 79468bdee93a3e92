#include "platform/engine/real/mpv/MpvVariantTracks.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Stream = FfmpegMediaDescription::Stream;

// A stream of mpv's description: its kind, mpv's id and its picture size.
Stream track(Stream::Kind kind, int id, double width = 0, double height = 0) {
  Stream stream;
  stream.kind = kind;
  stream.numberOfKind = id;
  stream.naturalSize = CGSize{width, height};
  return stream;
}

constexpr auto kVideo = Stream::Kind::Video;
constexpr auto kAudio = Stream::Kind::Audio;

// mpv numbers the variants its own reader opened, in the playlist's order: each of the
// playlist's variants (low 160x120, mid 320x240, high 640x480) is found among them.
TEST(MpvVariantTracksTest, EachVariantIsFoundAmongTheTracksMpvOpened) {
  const std::vector<CGSize> variants = {{160, 120}, {320, 240}, {640, 480}};
  struct Case {
    const char* name;
    std::vector<Stream> core;
    std::vector<std::optional<int>> ids;  // of each variant
  };
  const std::vector<Case> cases = {
      {"every variant opened",
       {track(kAudio, 1), track(kVideo, 1, 160, 120), track(kVideo, 2, 320, 240),
        track(kVideo, 3, 640, 480)},
       {1, 2, 3}},
      {"the middle one not opened",
       {track(kVideo, 1, 160, 120), track(kVideo, 2, 640, 480)},
       {1, std::nullopt, 2}},
      {"the first not opened",
       {track(kVideo, 1, 320, 240), track(kAudio, 1), track(kVideo, 2, 640, 480)},
       {std::nullopt, 1, 2}},
      {"none opened", {track(kAudio, 1)}, {std::nullopt, std::nullopt, std::nullopt}},
      {"mpv's track list not known yet", {}, {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<int>> ids;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      ids.push_back(MpvVariantTracks::idFor(c.core, i, variants));
    }
    EXPECT_EQ(ids, c.ids);
  }
}

// Without a size to go by, a variant is found only when mpv opened every one.
TEST(MpvVariantTracksTest, VariantsOfUnknownSizeAreFoundByPlaceOnly) {
  const std::vector<CGSize> unknown = {{0, 0}, {0, 0}};
  const std::vector<Stream> both = {track(kVideo, 1, 160, 120), track(kVideo, 2, 320, 240)};
  EXPECT_EQ(MpvVariantTracks::idFor(both, 1, unknown), 2);
  const std::vector<Stream> one = {track(kVideo, 1, 160, 120)};
  EXPECT_EQ(MpvVariantTracks::idFor(one, 0, unknown), std::nullopt);
  EXPECT_EQ(MpvVariantTracks::idFor(one, 1, unknown), std::nullopt);
}

}  // namespace
