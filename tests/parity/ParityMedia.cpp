/*
 * Generates a set of small media files with ffmpeg and keeps them in a folder under /tmp that
 * later processes can reuse. The first call to get() looks for the folder of the current version
 * and, when there is none, has make() fill a temporary folder that is then renamed into place. A
 * folder under the final name is therefore taken as complete and is not checked file by file.
 * Steps in make() build on one another: the subtitles go into the MP4 clip, and the clip feeds the
 * Matroska copy, the HLS segments and the truncated file.
 */
#include "tests/parity/ParityMedia.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/HlsRenditionMedia.h"
#include "tests/support/RunProgram.h"

namespace {

// Raise whenever a file below changes, so no process reuses an older set.
constexpr int kVersion = 4;

// Binary mode keeps every byte as given, which the truncated clip and the noise file need. An
// existing file is replaced.
void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Returns void because the ASSERT macros need it: a failed step leaves this function at once, with
// the files made so far still in `dir`. The caller has to check for the failure and discard the
// folder.
void make(const std::string& dir) {
  write(dir + "/embedded.srt",
        "1\n00:00:00,500 --> 00:00:01,200\nEmbedded one\n\n"
        "2\n00:00:01,800 --> 00:00:02,500\nEmbedded two\n\n");
  write(dir + "/side-en.vtt",
        "WEBVTT\n\n00:00.400 --> 00:01.000\nSide one\n\n00:01.600 --> 00:02.400\nSide two\n\n");
  write(dir + "/side-fr.vtt", "WEBVTT\n\n00:00.600 --> 00:01.400\nCote un\n\n");
  const std::string seconds = "3";
  // The -map order fixes the output tracks: one video, the 440 Hz audio, the 660 Hz audio, then
  // the subtitles, and the s:a:0 and s:a:1 options below count in that order. At 25 frames a
  // second, a key frame every 25 frames with scene cuts off gives one per second, where the HLS
  // step can later cut without encoding again. The faststart flag puts the index ahead of the
  // media data, so the shortened copy still has it.
  ASSERT_EQ(runFfmpeg({"-f",
                       "lavfi",
                       "-i",
                       "testsrc=size=320x240:rate=25:duration=" + seconds,
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:duration=" + seconds,
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=660:duration=" + seconds,
                       "-i",
                       dir + "/embedded.srt",
                       "-map",
                       "0:v",
                       "-map",
                       "1:a",
                       "-map",
                       "2:a",
                       "-map",
                       "3:s",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "ultrafast",
                       "-pix_fmt",
                       "yuv420p",
                       "-g",
                       "25",
                       "-keyint_min",
                       "25",
                       "-sc_threshold",
                       "0",
                       "-c:a",
                       "aac",
                       "-c:s",
                       "mov_text",
                       "-metadata:s:a:0",
                       "language=eng",
                       "-metadata:s:a:0",
                       "title=English",
                       "-metadata:s:a:1",
                       "language=fra",
                       "-metadata:s:a:1",
                       "title=French",
                       "-metadata:s:s:0",
                       "language=eng",
                       "-metadata:s:s:0",
                       "title=English CC",
                       "-disposition:a:0",
                       "default",
                       "-disposition:a:1",
                       "0",
                       "-disposition:s:0",
                       "0",
                       "-metadata",
                       "title=Parity clip",
                       "-metadata",
                       "artist=Kavri",
                       "-movflags",
                       "+faststart",
                       dir + "/clip.mp4"}),
            0)
      << "ffmpeg could not make clip.mp4";
  // Titles: the MP4 muxer keeps no track titles, Matroska does.
  ASSERT_EQ(runFfmpeg({"-i", dir + "/clip.mp4", "-map", "0", "-c:v", "copy", "-c:a", "copy", "-c:s",
                       "subrip", "-metadata:s:a:0", "title=English", "-metadata:s:a:1",
                       "title=French", "-metadata:s:s:0", "title=English CC", dir + "/clip.mkv"}),
            0)
      << "ffmpeg could not make clip.mkv";
  std::filesystem::create_directory(dir + "/hls");
  // Copies the streams, so a segment can start only at a key frame already in the clip. Only the
  // first audio track is taken, and no subtitles.
  ASSERT_EQ(
      runFfmpeg({"-i", dir + "/clip.mp4", "-map", "0:v", "-map", "0:a:0", "-c", "copy", "-f", "hls",
                 "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                 dir + "/hls/segment%d.ts", dir + "/hls/index.m3u8"}),
      0)
      << "ffmpeg could not make the HLS rendition";

  // The HLS rendition, then another encoding (its timestamps start again) after a
  // discontinuity, as an inserted advertisement is joined.
  std::filesystem::create_directory(dir + "/joined");
  ASSERT_EQ(runFfmpeg({"-f",
                       "lavfi",
                       "-i",
                       "smptebars=size=320x240:rate=25:duration=2",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=880:duration=2",
                       "-c:v",
                       "libx264",
                       "-g",
                       "25",
                       "-pix_fmt",
                       "yuv420p",
                       "-c:a",
                       "aac",
                       "-f",
                       "hls",
                       "-hls_time",
                       "1",
                       "-hls_playlist_type",
                       "vod",
                       "-hls_segment_filename",
                       dir + "/joined/advert%d.ts",
                       dir + "/joined/advert.m3u8"}),
            0)
      << "ffmpeg could not make the joined encoding";
  {
    // Keeps just the duration lines and segment names of a playlist, dropping its header and end
    // tag so that two lists can be joined under one header. The prefix makes a name valid from the
    // joined folder: "segment0.ts" becomes "../hls/segment0.ts".
    auto segmentsOf = [](const std::string& path, const std::string& prefix) {
      std::ifstream lines(path);
      std::string out;
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#EXTINF")) out += line + "\n";
        if (!line.empty() && line[0] != '#') out += prefix + line + "\n";
      }
      return out;
    };
    write(dir + "/joined/index.m3u8",
          "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n" +
              segmentsOf(dir + "/hls/index.m3u8", "../hls/") + "#EXT-X-DISCONTINUITY\n" +
              segmentsOf(dir + "/joined/advert.m3u8", "") + "#EXT-X-ENDLIST\n");
  }

  std::filesystem::create_directory(dir + "/renditions");
  ASSERT_TRUE(writeHlsRenditionMedia(dir + "/renditions"))
      << "ffmpeg could not make the renditions";

  // Keeps the first 55 percent of the clip, so 1000 bytes would become 550; the product is taken
  // before the division to avoid rounding the ratio to zero.
  std::ifstream clip(dir + "/clip.mp4", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(clip)), std::istreambuf_iterator<char>());
  write(dir + "/truncated.mp4", bytes.substr(0, bytes.size() * 55 / 100));

  std::string noise(64 * 1024, '\0');
  // A fixed seed makes the noise identical on every run. It must not be zero, since the shifts and
  // XORs below would then yield zeros forever.
  std::uint32_t state = 0x2545F491;
  for (char& c : noise) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state & 0xFF);
  }
  write(dir + "/corrupt.mp4", noise);
}

}  // namespace

// The static local is set up once per process, so a failed attempt is not retried and later calls
// return the same directory name, even if nothing was created there.
const ParityMedia& ParityMedia::get() {
  static const ParityMedia media = [] {
    ParityMedia made;
    made.directory = "/tmp/kavri-parity-media-" + std::to_string(kVersion);
    std::error_code error;
    if (std::filesystem::is_directory(made.directory, error)) return made;
    // Lies beside the final folder so that the rename stays within one file system and shows other
    // processes either the whole set or nothing. mkdtemp overwrites the X characters in place,
    // hence the modifiable string.
    std::string fresh = "/tmp/kavri-parity-media-XXXXXX";
    if (!mkdtemp(fresh.data())) {
      ADD_FAILURE() << "no temporary directory";
      return made;
    }
    make(fresh);
    // An ASSERT in make() ends only make(), so the failure is looked up here, before an incomplete
    // set could be renamed and reused by later runs.
    if (testing::Test::HasFailure()) {
      std::filesystem::remove_all(fresh, error);
      return made;
    }
    // Another process may have won; its set is the same.
    std::filesystem::rename(fresh, made.directory, error);
    // The rename fails when the target already holds files, and this process then drops its own
    // copy and uses the one in place.
    if (error) std::filesystem::remove_all(fresh, error);
    return made;
  }();
  return media;
}
