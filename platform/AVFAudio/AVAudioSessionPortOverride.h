#pragma once

#include <cstdint>

// Output port override, with the device's raw values ('spkr' for the speaker).
enum AVAudioSessionPortOverride : std::uint64_t {
  AVAudioSessionPortOverrideNone = 0,
  AVAudioSessionPortOverrideSpeaker = 0x73706b72,
};
