/*
 * Builds the set of test media in a fresh folder under /tmp and publishes it by renaming that
 * folder to its versioned name. The picture file, the audio renditions and the video segments are
 * encoded by the ffmpeg command, while the subtitles, their playlists and the master playlist are
 * written directly as text. Nothing is renamed until every encoding has succeeded, so a folder
 * with the final name is taken as complete and reused without a look inside.
 */
#include "tests/support/SubtitleLinesMedia.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

// Raise whenever the media change, so that no process reuses an older set.
constexpr int kVersion = 1;

void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// The header goes straight after the signature line and has to end with its own newline; the blank
// line that follows it closes the WebVTT header block. The cues leave a gap of 0.1 s between them.
std::string vtt(const std::string& line, const std::string& header = "") {
  return "WEBVTT\n" + header + "\n00:00.000 --> 00:01.900\n" + line + "\n\n00:02.000 --> 00:03.900\n" +
         line + "\n";
}

std::vector<std::string> blackPicture() {
  return {"-f", "lavfi", "-i", "color=c=black:size=320x240:rate=25:duration=4"};
}

std::vector<std::string> tone(const std::string& frequency) {
  return {"-f", "lavfi", "-i", "sine=frequency=" + frequency + ":duration=4"};
}

// One media playlist of 1 s MPEG-TS segments, with the ffmpeg command's own clock start.
bool segment(const std::string& folder, const std::string& name, std::vector<std::string> input,
             const std::vector<std::string>& codec) {
  // The order matters to the ffmpeg command, which applies options to the next file named: inputs
  // first, then codec and HLS options, and the playlist as the output at the end.
  input.insert(input.end(), codec.begin(), codec.end());
  for (const char* option :
       {"-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename"}) {
    input.emplace_back(option);
  }
  input.push_back(folder + "/" + name + "_%d.ts");
  input.push_back(folder + "/" + name + ".m3u8");
  return runFfmpeg(input) == 0;
}

// A WebVTT rendition of one segment a second, each holding the cues under way in it.
void subtitleRendition(const std::string& folder, const std::string& name,
                       const std::string& line) {
  // MPEG-TS timestamps count 90000 a second, so 126000 is 1.4 s, the value of kClockStart. Cue
  // time zero therefore falls where the segments' clock starts.
  const std::string map = "X-TIMESTAMP-MAP=MPEGTS:126000,LOCAL:00:00:00.000\n";
  std::string playlist =
      "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
      "#EXT-X-PLAYLIST-TYPE:VOD\n";
  // A cue is repeated in each segment it spans.
  const char* cues[] = {"00:00.000 --> 00:01.900", "00:00.000 --> 00:01.900",
                        "00:02.000 --> 00:03.900", "00:02.000 --> 00:03.900"};
  // Segment i covers second i to i + 1, so the cue ending at 1.9 s is in segments 0 and 1, and the
  // one starting at 2 s in segments 2 and 3. Cue times count from the start of the programme, not
  // of the segment.
  for (int i = 0; i < 4; ++i) {
    const std::string file = name + "_" + std::to_string(i) + ".vtt";
    write(folder + "/" + file, "WEBVTT\n" + map + "\n" + cues[i] + "\n" + line + "\n");
    playlist += "#EXTINF:1.0,\n" + file + "\n";
  }
  write(folder + "/" + name + ".m3u8", playlist + "#EXT-X-ENDLIST\n");
}

bool make(const std::string& folder) {
  std::vector<std::string> picture = blackPicture();
  // The tone's input follows the picture's, which makes it input 1 for the mapping below.
  for (const auto& argument : tone("440")) picture.push_back(argument);
  for (const char* argument : {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac"}) {
    picture.emplace_back(argument);
  }
  picture.push_back(folder + "/picture.mp4");
  if (runFfmpeg(picture) != 0) return false;
  write(folder + "/en.vtt", vtt(SubtitleLinesMedia::kEnglishLine));
  write(folder + "/fr.vtt", vtt(SubtitleLinesMedia::kFrenchLine));
  // A key frame every 25 frames at 25 frames per second gives one each second, where a segment can
  // be cut. Turning scene-cut detection off keeps extra ones from appearing between.
  if (!segment(folder, "video", blackPicture(),
               {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25",
                "-keyint_min", "25", "-sc_threshold", "0", "-b:v", "200k", "-an"}) ||
      !segment(folder, "audio_en", tone("440"), {"-c:a", "aac", "-vn"}) ||
      !segment(folder, "audio_fr", tone("660"), {"-c:a", "aac", "-vn"})) {
    return false;
  }
  subtitleRendition(folder, "subs_en", SubtitleLinesMedia::kEnglishLine);
  subtitleRendition(folder, "subs_fr", SubtitleLinesMedia::kFrenchLine);
  write(folder + "/master.m3u8",
        "#EXTM3U\n#EXT-X-VERSION:4\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,"
        "AUTOSELECT=YES,URI=\"audio_en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"French\",LANGUAGE=\"fr\",DEFAULT=NO,"
        "AUTOSELECT=YES,URI=\"audio_fr.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"English\",LANGUAGE=\"en\","
        "DEFAULT=NO,AUTOSELECT=YES,URI=\"subs_en.m3u8\"\n"
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"subs\",NAME=\"French\",LANGUAGE=\"fr\","
        "DEFAULT=NO,AUTOSELECT=YES,URI=\"subs_fr.m3u8\"\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240,AUDIO=\"aud\",SUBTITLES=\"subs\"\n"
        "video.m3u8\n");
  return true;
}

}  // namespace

const SubtitleLinesMedia& SubtitleLinesMedia::shared() {
  // The static runs this once per process, even with several threads calling, so a failure is also
  // kept: later calls get the same empty folder.
  static const SubtitleLinesMedia media = [] {
    SubtitleLinesMedia made;
    const std::string shared = "/tmp/kavri-subtitle-lines-" + std::to_string(kVersion);
    std::error_code error;
    if (!std::filesystem::is_directory(shared, error)) {
      std::string fresh = "/tmp/kavri-subtitle-lines-XXXXXX";
      // mkdtemp replaces the X characters inside the string itself, so `fresh` then holds the real
      // folder name.
      if (!mkdtemp(fresh.data())) return made;
      if (!make(fresh)) {
        std::filesystem::remove_all(fresh, error);
        return made;
      }
      // Another process may have won; its set is the same.
      std::filesystem::rename(fresh, shared, error);
      // A rename onto a folder that already has files fails, which leaves the winner's set
      // untouched and this copy to be deleted.
      if (error) std::filesystem::remove_all(fresh, error);
    }
    made.folder = shared;
    made.picture = shared + "/picture.mp4";
    made.englishVtt = shared + "/en.vtt";
    made.frenchVtt = shared + "/fr.vtt";
    made.master = "master.m3u8";
    return made;
  }();
  return media;
}
