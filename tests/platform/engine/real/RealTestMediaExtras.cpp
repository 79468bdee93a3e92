/*
 * Makes a second set of media through the shell and publishes it by renaming a finished folder.
 * make() reuses the shared folder when it exists, otherwise makeFiles() fills a private one first.
 * Failures end in fail(), which stops the process, so callers of get() need no error check.
 */
#include "tests/platform/engine/real/RealTestMediaExtras.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Raise whenever a file below changes, so no process reuses an older set.
constexpr int kVersion = 1;

// Does not return, so the code after a failed step never runs on a half-made set.
void fail(const std::string& what) {
  std::fprintf(stderr, "RealTestMediaExtras: %s\n", what.c_str());
  std::abort();
}

// Runs the ffmpeg command with `arguments` (paths of our own temporary folder only).
void ffmpeg(const std::string& arguments) {
  // The line goes through a shell, so callers put file paths in single quotes; "titled clip.mkv"
  // would otherwise split in two. With -nostdin and -y ffmpeg neither reads the test's input nor
  // asks before overwriting.
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  if (std::system(command.c_str()) != 0) fail("failed: " + command);
}

RealTestMediaExtras pathsIn(const std::string& directory) {
  RealTestMediaExtras m;
  m.directory = directory;
  const std::string d = m.directory + "/";
  m.titledClip = d + "titled clip.mkv";
  m.longClip = d + "long.mp4";
  m.audioWithArtwork = d + "cover.m4a";
  m.png = d + "cover.png";
  m.jpeg = d + "cover.jpg";
  return m;
}

// The order matters: the subtitle file is an input of the titled clip, and the PNG is the source
// of both the JPEG and the cover art.
void makeFiles(const RealTestMediaExtras& m) {
  const std::string subtitles = m.directory + "/subtitles.vtt";
  std::ofstream(subtitles) << "WEBVTT\n\n00:00.500 --> 00:01.500\nErste Zeile\n\n"
                              "00:02.000 --> 00:03.000\nZweite Zeile\n";
  const std::string video = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 ";
  ffmpeg(
      "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 "
      "-f lavfi -i sine=frequency=440:duration=4 -f lavfi -i sine=frequency=880:duration=4 "
      "-i '" +
      subtitles + "' -map 0:v -map 1:a -map 2:a -map 3:s " + video +
      "-c:a aac -b:a 64k -c:s webvtt -metadata:s:a:0 language=eng "
      "-metadata:s:a:0 title='English Stereo' -metadata:s:a:1 language=fre "
      "-metadata:s:a:1 title='Version française' -metadata:s:s:0 language=ger "
      "-metadata:s:s:0 title=Deutsch '" +
      m.titledClip + "'");
  // At 10 frames per second, 35 s is just 350 small frames, which keeps a long file cheap to make.
  ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=35 -f lavfi -i sine=duration=35 " +
         video + "-c:a aac -b:a 32k '" + m.longClip + "'");
  ffmpeg("-f lavfi -i testsrc=size=64x48:duration=1 -frames:v 1 '" + m.png + "'");
  ffmpeg("-i '" + m.png + "' -q:v 2 '" + m.jpeg + "'");
  // The attached_pic disposition marks the picture as cover art rather than a video to play.
  ffmpeg("-f lavfi -i sine=frequency=330:duration=2 -i '" + m.png +
         "' -map 0:a -map 1:v -c:a aac -b:a 64k -c:v png -disposition:v attached_pic "
         "-metadata title='Cover song' -metadata artist='Kavri Tests' '" +
         m.audioWithArtwork + "'");
}

RealTestMediaExtras make() {
  const std::string shared = "/tmp/kavri-media-extras-" + std::to_string(kVersion);
  std::error_code error;
  if (std::filesystem::is_directory(shared, error)) return pathsIn(shared);
  // An array rather than a pointer to a literal, because mkdtemp writes the folder's name into it.
  char pattern[] = "/tmp/kavri-media-extras-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp failed");
  makeFiles(pathsIn(pattern));
  // Whoever renames first wins; the others drop their copy and use the winner's.
  std::filesystem::rename(pattern, shared, error);
  if (error) std::filesystem::remove_all(pattern, error);
  // A rename can fail for reasons other than a lost race. If no shared folder exists even now,
  // there is no winner's copy to use.
  if (!std::filesystem::is_directory(shared, error)) fail("cannot make " + shared);
  return pathsIn(shared);
}

}  // namespace

const RealTestMediaExtras& RealTestMediaExtras::get() {
  static const RealTestMediaExtras media = make();
  return media;
}
