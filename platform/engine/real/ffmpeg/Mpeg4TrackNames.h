#pragma once

#include <map>
#include <optional>
#include <string>

struct AVDictionary;

// The names of an MPEG-4 file's tracks. The container keeps a track's name in two places: a
// name box in the track's user data, which FFmpeg's reader (5.1) does not give back, and the
// name of the track's handler, which it gives back as the stream's "handler_name"; the
// playback library shows neither. A copy this system writes puts each track's name in both.
// A handler name that only says what kind of handler it is (the libraries' "SoundHandler",
// "Core Media Audio") names no track.
class Mpeg4TrackNames {
 public:
  // The track name that a stream's metadata carries in its handler name; absent for none.
  static std::optional<std::string> fromHandler(const AVDictionary* metadata);
  // Whether `format` (FFmpeg's or mpv's name for a container, "mov,mp4,m4a,3gp,3g2,mj2") is of
  // the MPEG-4 family.
  static bool isMpeg4(const std::string& format);
  // The named tracks of the MPEG-4 file at `path`, by stream index, read from its header
  // alone (no media is read); empty when it is no MPEG-4 file or names none. Worker threads.
  static std::map<int, std::string> readFile(const std::string& path);
};
