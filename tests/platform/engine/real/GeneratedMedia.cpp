/*
 * Creates a set of media files with the ffmpeg command and hands out their paths. The first get()
 * in a process calls make(), which returns the shared folder if it is there and otherwise fills a
 * private folder and renames it into place. pathsIn() supplies the names for both folders, so the
 * files keep their names across the rename. A failed command or write aborts the process, so a
 * half-made set is not handed out.
 */
#include "tests/platform/engine/real/GeneratedMedia.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace {

// Does not return, so callers carry on without an error path.
void fail(const std::string& what) {
  std::fprintf(stderr, "GeneratedMedia: %s\n", what.c_str());
  std::abort();
}

// Runs the ffmpeg command with `arguments` (paths of our own temporary folder only).
void ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  // The string goes through a shell, which is why callers put single quotes around paths: "titled
  // clip.mkv" would otherwise be split in two.
  if (std::system(command.c_str()) != 0) fail("failed: " + command);
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) fail("cannot write " + path);
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Raise whenever a file below changes, so no process reuses an older set.
constexpr int kVersion = 1;

// Only builds strings and touches no file. `missing` is named here but must stay uncreated by
// makeFiles().
GeneratedMedia pathsIn(const std::string& directory) {
  GeneratedMedia m;
  m.directory = directory;
  const std::string d = m.directory + "/";
  m.clip = d + "clip.mp4";
  m.titledClip = d + "titled clip.mkv";
  m.longClip = d + "long.mp4";
  m.audioWithArtwork = d + "cover.m4a";
  m.subtitles = d + "subtitles.vtt";
  m.png = d + "cover.png";
  m.jpeg = d + "cover.jpg";
  m.corrupt = d + "corrupt.mp4";
  m.truncated = d + "truncated.mp4";
  m.unsupported = d + "data.mov";
  m.missing = d + "no such file.mp4";
  return m;
}

// Order matters: the subtitles are an input of both clips, the PNG is an input of the JPEG and of
// the artwork file, and the truncated file is cut from the finished clip.
void makeFiles(const GeneratedMedia& m) {
  write(m.subtitles,
        "WEBVTT\n\n00:00.500 --> 00:01.500\nFirst cue\n\n00:02.000 --> 00:03.000\nSecond cue\n\n"
        "00:03.200 --> 00:03.800\nThird cue\n");
  // These are inputs 0 to 2; the subtitle file added after them becomes input 3, which the -map
  // options count on.
  const std::string sources =
      "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 "
      "-f lavfi -i sine=frequency=440:duration=4 -f lavfi -i sine=frequency=880:duration=4 ";
  // A keyframe comes at least every 25 frames: 1 s at the clips' 25 fps, 2.5 s at the long clip's
  // 10 fps.
  const std::string video = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 ";
  ffmpeg(sources + "-i '" + m.subtitles + "' -map 0:v -map 1:a -map 2:a -map 3:s " + video +
         "-c:a aac -b:a 64k -c:s mov_text -metadata:s:a:0 language=eng "
         "-metadata:s:a:1 language=fra -metadata:s:s:0 language=eng "
         "-disposition:a:0 default -disposition:a:1 0 "
         "-metadata title='Test clip' -metadata artist='Kavri Tests' '" +
         m.clip + "'");
  ffmpeg(sources + "-i '" + m.subtitles + "' -map 0:v -map 1:a -map 2:a -map 3:s " + video +
         "-c:a aac -b:a 64k -c:s webvtt -metadata:s:a:0 language=eng "
         "-metadata:s:a:0 title='English Stereo' -metadata:s:a:1 language=fre "
         "-metadata:s:a:1 title='Version française' -metadata:s:s:0 language=ger "
         "-metadata:s:s:0 title=Deutsch '" +
         m.titledClip + "'");
  ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=35 -f lavfi -i sine=duration=35 " +
         video + "-c:a aac -b:a 32k '" + m.longClip + "'");
  ffmpeg("-f lavfi -i testsrc=size=64x48:duration=1 -frames:v 1 '" + m.png + "'");
  ffmpeg("-i '" + m.png + "' -q:v 2 '" + m.jpeg + "'");
  ffmpeg("-f lavfi -i sine=frequency=330:duration=2 -i '" + m.png +
         "' -map 0:a -map 1:v -c:a aac -b:a 64k -c:v png -disposition:v attached_pic "
         "-metadata title='Cover song' '" +
         m.audioWithArtwork + "'");

  // A fixed seed gives the same bytes in each run, since the standard fixes this generator's
  // output.
  std::mt19937 random(20261215);
  std::string noise(64 * 1024, '\0');
  for (auto& byte : noise) byte = static_cast<char>(random() & 0xFF);
  write(m.corrupt, noise);
  const std::string whole = read(m.clip);
  write(m.truncated, whole.substr(0, whole.size() / 2));
  write(m.unsupported, "{\"kind\": \"settings\", \"values\": [1, 2, 3]}\n");
}

GeneratedMedia make() {
  const std::string shared = "/tmp/kavri-generated-media-" + std::to_string(kVersion);
  std::error_code error;
  // The folder appears under this name only by the rename below, after its files are complete, so
  // its existence is enough to reuse it.
  if (std::filesystem::is_directory(shared, error)) return pathsIn(shared);
  // mkdtemp writes the chosen name into this array. Staying under /tmp like the shared folder lets
  // the rename happen in one step.
  char pattern[] = "/tmp/kavri-media-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp failed");
  makeFiles(pathsIn(pattern));
  // Whoever renames first wins; the others drop their copy and use the winner's.
  std::filesystem::rename(pattern, shared, error);
  if (error) std::filesystem::remove_all(pattern, error);
  // A failed rename is fine when another process has put its folder there; it is fatal only when
  // no shared folder exists.
  if (!std::filesystem::is_directory(shared, error)) fail("cannot make " + shared);
  return pathsIn(shared);
}

}  // namespace

const GeneratedMedia& GeneratedMedia::get() {
  static const GeneratedMedia media = make();
  return media;
}
