/*
 * Makes a small HLS presentation by running ffmpeg once for each video or audio rendition and
 * writing the WebVTT segments and playlists by hand. The master playlist refers to the others by
 * bare file name, so the folder can be moved as a whole. The shared variant relies on this: it
 * builds in a private temporary folder and then renames that to the common name.
 */
#include "tests/support/HlsRenditionMedia.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete when the caller
// goes on. Binary mode keeps the line ends as given.
void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// One media playlist of 1 s segments named <name>_<n>.ts from an ffmpeg input.
bool segment(const std::string& folder, const std::string& name,
             const std::vector<std::string>& input, const std::vector<std::string>& codec) {
  // Order matters to ffmpeg: options apply to the file named after them, so the input comes first,
  // then the codec and muxer options, and the playlist path last.
  std::vector<std::string> arguments = input;
  arguments.insert(arguments.end(), codec.begin(), codec.end());
  // The segments start at time zero, as the subtitles' X-TIMESTAMP-MAP says.
  for (const char* option : {"-muxdelay", "0", "-muxpreload", "0", "-f", "hls", "-hls_time", "1",
                             "-hls_playlist_type", "vod", "-hls_segment_filename"}) {
    arguments.emplace_back(option);
  }
  arguments.push_back(folder + "/" + name + "_%d.ts");
  arguments.push_back(folder + "/" + name + ".m3u8");
  return runFfmpeg(arguments) == 0;
}

// At 25 frames a second, a fixed keyframe distance of 25 with scene-cut detection off puts a
// keyframe at each full second, which is where the muxer has to cut for 1 s segments.
std::vector<std::string> video(const std::string& rate) {
  return {"-c:v",        "libx264", "-preset",       "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
          "-keyint_min", "25",      "-sc_threshold", "0",         "-b:v",     rate,      "-an"};
}

}  // namespace

bool writeHlsRenditionMedia(const std::string& folder) {
  const std::string seconds = "4";
  // The chain stops at the first ffmpeg run that fails and leaves what was already written;
  // removing it is up to the caller.
  if (!segment(folder, "low", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4"},
               video("100k")) ||
      !segment(folder, "high", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4"},
               video("300k")) ||
      !segment(folder, "en", {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds},
               {"-c:a", "aac", "-vn"}) ||
      !segment(folder, "fr", {"-f", "lavfi", "-i", "sine=frequency=660:duration=" + seconds},
               {"-c:a", "aac", "-vn"})) {
    return false;
  }
  // One entry for each second of media. The empty one still becomes a segment with just its
  // header, so that segment 2 keeps covering the time from 2 s on.
  const char* cues[] = {"00:00.500 --> 00:00.900\nHello\n\n", "",
                        "00:02.000 --> 00:02.800\nWorld\n\n", "00:03.100 --> 00:03.600\nAgain\n\n"};
  std::string subtitles =
      "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
      "#EXT-X-PLAYLIST-TYPE:VOD\n";
  for (int i = 0; i < 4; ++i) {
    const std::string name = "subs_" + std::to_string(i) + ".vtt";
    write(folder + "/" + name,
          std::string("WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:0,LOCAL:00:00:00.000\n\n") + cues[i]);
    subtitles += "#EXTINF:1.0,\n" + name + "\n";
  }
  write(folder + "/subs.m3u8", subtitles + "#EXT-X-ENDLIST\n");
  write(folder + "/master.m3u8",
        "#EXTM3U\n#EXT-X-VERSION:4\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,"
        "AUTOSELECT=YES,URI=\"en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"French\",LANGUAGE=\"fr\",DEFAULT=NO,"
        "AUTOSELECT=YES,URI=\"fr.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English subtitles\",LANGUAGE=\"en\","
        "DEFAULT=NO,AUTOSELECT=YES,URI=\"subs.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x120,AUDIO=\"aud\",SUBTITLES=\"subs\"\n"
        "low.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=320x240,AUDIO=\"aud\",SUBTITLES=\"subs\"\n"
        "high.m3u8\n");
  return true;
}

std::string sharedHlsRenditionMedia() {
  // Raise whenever the media above change, so that no process reuses an older set.
  constexpr int kVersion = 1;
  // A static local runs this once per process, with concurrent callers waiting for it. A failure
  // is kept too: later calls get the same empty string without another try.
  static const std::string folder = []() -> std::string {
    const std::string shared = "/tmp/kavri-hls-renditions-" + std::to_string(kVersion);
    std::error_code error;
    if (std::filesystem::is_directory(shared, error)) return shared;
    // Placed beside the final folder so that the rename stays within one file system and other
    // processes see either no folder or a complete one.
    std::string fresh = "/tmp/kavri-hls-renditions-XXXXXX";
    if (!mkdtemp(fresh.data())) return {};
    if (!writeHlsRenditionMedia(fresh)) {
      std::filesystem::remove_all(fresh, error);
      return {};
    }
    // Another process may have won; its set is the same.
    std::filesystem::rename(fresh, shared, error);
    // Renaming onto a folder that has files in it fails, and then this process's own copy is
    // surplus.
    if (error) std::filesystem::remove_all(fresh, error);
    return shared;
  }();
  return folder;
}
