/*
 * Makes the basic set of test files and gives every caller in the process the same paths. The
 * first call either finds the finished shared folder or fills a private temporary one and renames
 * it into place, so a folder under the shared name is already filled. The steps depend on each
 * other: the subtitles are an input of the clip, and the streamable and truncated files are
 * derived from the clip.
 */
#include "tests/platform/engine/real/RealTestMedia.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

// The temporary stream is closed at the end of the statement, so the contents are on disk before
// ffmpeg or a later step reads them.
void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// Raise whenever a file below changes, so no process reuses an older set.
constexpr int kVersion = 1;

// Only builds names and touches no file, so it serves the temporary folder and the shared one
// alike. Nothing is ever written to `missing`, which gives tests a path that cannot be opened.
RealTestMedia pathsIn(const std::string& directory) {
  RealTestMedia made;
  made.directory = directory;
  const std::string dir = directory + "/";
  made.clip = dir + "clip.mp4";
  made.streamable = dir + "streamable.mp4";
  made.sideloadedVtt = dir + "side.vtt";
  made.corrupt = dir + "corrupt.mp4";
  made.truncated = dir + "truncated.mp4";
  made.text = dir + "notes.mp4";
  made.missing = dir + "missing.mp4";
  return made;
}

}  // namespace

const RealTestMedia& RealTestMedia::get() {
  static const RealTestMedia media = [] {
    const std::string shared = "/tmp/kavri-real-test-media-" + std::to_string(kVersion);
    std::error_code error;
    // The overload with an error code makes a failed check count as "not there" instead of
    // throwing.
    if (std::filesystem::is_directory(shared, error)) return pathsIn(shared);
    std::string pattern = "/tmp/kavri-real-test-media-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` names the new folder from here on.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary directory";
    RealTestMedia made = pathsIn(pattern);
    const std::string dir = made.directory + "/";

    write(dir + "embedded.srt", "1\n00:00:00,500 --> 00:00:01,500\nEmbedded line\n\n");
    write(made.sideloadedVtt,
          "WEBVTT\n\n00:00.500 --> 00:01.500\nHello from the side\n\n"
          "00:02.000 --> 00:03.000\nSecond side line\n\n");
    // The double becomes "4.000000", which ffmpeg accepts as a duration in seconds.
    const std::string seconds = std::to_string(kClipSeconds);
    // The maps count inputs in the order given: 0 is the picture, 1 and 2 are the two tones, 3 is
    // the subtitle file. Moving an input means renumbering the maps and checking the language
    // tags.
    const int status = runFfmpeg({"-f",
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
                                  "sine=frequency=880:duration=" + seconds,
                                  "-i",
                                  dir + "embedded.srt",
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
                                  "-c:a",
                                  "aac",
                                  "-c:s",
                                  "mov_text",
                                  "-metadata:s:a:0",
                                  "language=eng",
                                  "-metadata:s:a:1",
                                  "language=fra",
                                  "-metadata:s:s:0",
                                  "language=eng",
                                  "-metadata",
                                  "title=Test clip",
                                  made.clip});
    if (status != 0)
      ADD_FAILURE() << "ffmpeg could not make the test clip (status " << status << ")";
    // Without "-map 0" ffmpeg would keep just one of the two audio tracks. Copying the streams
    // leaves their encoded data as it is in the clip.
    if (runFfmpeg({"-i", made.clip, "-map", "0", "-c", "copy", "-movflags", "+faststart",
                   made.streamable}) != 0) {
      ADD_FAILURE() << "ffmpeg could not make the streamable clip";
    }

    // The fixed seed makes the noise the same on every run, as the standard defines this
    // generator's output exactly.
    std::mt19937 random(20261215);
    std::string noise(64 * 1024, '\0');
    for (auto& byte : noise) byte = static_cast<char>(random() & 0xff);
    write(made.corrupt, noise);
    std::ifstream whole(made.clip, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    write(made.truncated, bytes.substr(0, bytes.size() / 2));
    write(made.text, "These are notes, not a video.\n");
    // A set with a file missing is never shared.
    if (testing::Test::HasFailure()) return made;
    // Whoever renames first wins; the others drop their copy and use the winner's.
    std::filesystem::rename(made.directory, shared, error);
    // Renaming onto a folder that already holds files fails, which is how the loser of the race
    // gets here.
    if (error) std::filesystem::remove_all(made.directory, error);
    // The paths in `made` name the temporary folder, which is gone by now, so they are built
    // again.
    return pathsIn(shared);
  }();
  return media;
}
