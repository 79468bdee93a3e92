/*
 * Checks how track names are taken from MPEG-4 handler names, first on metadata dictionaries built
 * by hand and then on whole files. The hand-built part separates real names from generic handler
 * labels and also covers which libavformat format names count as MPEG-4. The file part has ffmpeg
 * write a copy with one named track, then reads it back beside files that should give no names.
 */
#include "platform/engine/real/ffmpeg/Mpeg4TrackNames.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/platform/engine/real/RealTestMedia.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryHome.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// A handler's name names its track unless it only says what kind of handler it is.
TEST(Mpeg4TrackNamesTest, AHandlerNameThatSaysOnlyItsKindNamesNoTrack) {
  const struct {
    const char* handler;
    std::optional<std::string> name;
  } cases[] = {
      {"English", "English"},
      {"Director's commentary", "Director's commentary"},
      {"SoundHandler", std::nullopt},
      {"VideoHandler", std::nullopt},
      {"SubtitleHandler", std::nullopt},
      {"Core Media Audio", std::nullopt},
      {"GPAC ISO Audio Handler", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // The handler may be null, and a null pointer must not be made into a trace message.
    SCOPED_TRACE(c.handler ? c.handler : "(none)");
    AVDictionary* metadata = nullptr;
    av_dict_set(&metadata, "language", "eng", 0);
    // The null case leaves the key out altogether, while the "" case stores an empty value; the
    // language entry keeps the dictionary itself from being null in both.
    if (c.handler) av_dict_set(&metadata, "handler_name", c.handler, 0);
    EXPECT_EQ(Mpeg4TrackNames::fromHandler(metadata), c.name);
    av_dict_free(&metadata);
  }
  // libavformat gives a demuxer's name as a comma-separated list, so both the whole list and a
  // single entry must be recognised.
  EXPECT_TRUE(Mpeg4TrackNames::isMpeg4("mov,mp4,m4a,3gp,3g2,mj2"));
  EXPECT_TRUE(Mpeg4TrackNames::isMpeg4("mp4"));
  EXPECT_FALSE(Mpeg4TrackNames::isMpeg4("matroska,webm"));
  EXPECT_FALSE(Mpeg4TrackNames::isMpeg4("hls"));
}

// The header alone gives the named tracks by stream index; a file that is no MPEG-4 file, or
// none at all, names none.
TEST(Mpeg4TrackNamesTest, AFilesHeaderNamesItsTracks) {
  const auto& media = RealTestMedia::get();
  TemporaryHome home;
  const std::string named = home.path() + "/named.mp4";
  // All streams are copied without encoding, and `s:a:1` names the second audio stream. The
  // expected key is 2 because it is the index among all streams, not among the audio ones.
  ASSERT_EQ(runFfmpeg({"-i", media.clip, "-map", "0", "-c", "copy", "-metadata:s:a:1",
                       "handler_name=Commentary", named}),
            0);
  EXPECT_EQ(Mpeg4TrackNames::readFile(named), (std::map<int, std::string>{{2, "Commentary"}}));
  // The source clip gives no names, so "Commentary" above can come only from the copy's new
  // metadata.
  EXPECT_EQ(Mpeg4TrackNames::readFile(media.clip), (std::map<int, std::string>{}));
  EXPECT_EQ(Mpeg4TrackNames::readFile(media.text), (std::map<int, std::string>{}));
  EXPECT_EQ(Mpeg4TrackNames::readFile(media.corrupt), (std::map<int, std::string>{}));
  EXPECT_EQ(Mpeg4TrackNames::readFile(media.missing), (std::map<int, std::string>{}));
}

}  // namespace
