#include "platform/engine/real/ffmpeg/FfmpegMediaDescription.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Stream = FfmpegMediaDescription::Stream;
using Variant = HlsMasterPlaylist::Variant;

Stream video(int index, double bitRate, double width, double height) {
  Stream stream;
  stream.kind = Stream::Kind::Video;
  stream.streamIndex = index;
  stream.codecName = "h264";
  stream.decodable = true;
  stream.variantBitrate = bitRate;
  stream.naturalSize = CGSize{width, height};
  return stream;
}

Stream audio(int index) {
  Stream stream;
  stream.kind = Stream::Kind::Audio;
  stream.streamIndex = index;
  stream.codecName = "aac";
  stream.decodable = true;
  return stream;
}

// One line per stream: track id, kind, number of its kind, container index, codec, rate, size.
std::string summary(const FfmpegMediaDescription& media) {
  std::ostringstream out;
  for (const auto& s : media.streams) {
    out << s.trackID << (s.kind == Stream::Kind::Video ? " video " : " audio ") << s.numberOfKind
        << " @" << s.streamIndex << " " << s.codecName << (s.decodable ? "" : " undecodable") << " "
        << s.variantBitrate << " " << s.naturalSize.width << "x" << s.naturalSize.height << "\n";
  }
  return out.str();
}

const std::vector<Variant> kLowAndHigh = {{200000, 160, 120, "http://h/low.m3u8"},
                                          {500000, 320, 240, "http://h/high.m3u8"}};

// However many of a master playlist's variants FFmpeg's reader had opened when the media was
// described, and in whatever order, the item's video tracks are the playlist's variants.
TEST(FfmpegMediaDescriptionTest, VariantsAreThePlaylistsWhicheverFfmpegOpened) {
  struct Case {
    const char* name;
    std::vector<Stream> opened;
    std::vector<Variant> variants;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"every variant opened",
       {audio(0), video(1, 200000, 160, 120), video(2, 500000, 320, 240)},
       kLowAndHigh,
       "1 audio 0 @0 aac 0 0x0\n"
       "2 video 1 @1 h264 200000 160x120\n"
       "3 video 2 @2 h264 500000 320x240\n"},
      {"the high variant not opened",
       {video(0, 200000, 160, 120), audio(1)},
       kLowAndHigh,
       "1 video 1 @0 h264 200000 160x120\n"
       "2 video 2 @-1 h264 500000 320x240\n"
       "3 audio 0 @1 aac 0 0x0\n"},
      {"the low variant not opened",
       {video(0, 500000, 320, 240)},
       kLowAndHigh,
       "1 video 1 @-1 h264 200000 160x120\n"
       "2 video 2 @0 h264 500000 320x240\n"},
      {"opened in the other order",
       {video(0, 500000, 320, 240), video(1, 200000, 160, 120)},
       kLowAndHigh,
       "1 video 1 @1 h264 200000 160x120\n"
       "2 video 2 @0 h264 500000 320x240\n"},
      // The size without a RESOLUTION is the opened stream's; unknown for one not opened.
      {"no resolution",
       {video(0, 200000, 160, 120)},
       {{200000, 0, 0, "http://h/low.m3u8"}, {500000, 0, 0, "http://h/high.m3u8"}},
       "1 video 1 @0 h264 200000 160x120\n"
       "2 video 2 @-1 h264 500000 0x0\n"},
      // Two variants at one rate are two streams, each opened one taken once.
      {"one rate twice",
       {video(0, 200000, 160, 120), video(1, 200000, 320, 240)},
       {{200000, 0, 0, "http://h/a.m3u8"}, {200000, 0, 0, "http://h/b.m3u8"}},
       "1 video 1 @0 h264 200000 160x120\n"
       "2 video 2 @1 h264 200000 320x240\n"},
      // Audio-only variants: FFmpeg tags no video stream with a rate; nothing changes.
      {"no video variant", {audio(0)}, kLowAndHigh, "0 audio 0 @0 aac 0 0x0\n"},
      {"no variant in the playlist",
       {video(0, 200000, 160, 120)},
       {},
       "0 video 0 @0 h264 200000 160x120\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FfmpegMediaDescription media;
    media.streams = c.opened;
    media.takeVariantsFrom(c.variants);
    EXPECT_EQ(summary(media), c.expected);
  }
}

}  // namespace
