/*
 * Defines the category options as a 64-bit mask, with operators that keep combined values in the
 * enum type.
 */
#pragma once

#include <cstdint>

// Option flags of a category, with the device's raw values. Combine them with `|`.
enum AVAudioSessionCategoryOptions : std::uint64_t {
  AVAudioSessionCategoryOptionNone = 0,
  AVAudioSessionCategoryOptionMixWithOthers = 0x1,
  AVAudioSessionCategoryOptionDuckOthers = 0x2,
  AVAudioSessionCategoryOptionAllowBluetooth = 0x4,
  AVAudioSessionCategoryOptionDefaultToSpeaker = 0x8,
  // Includes the MixWithOthers bit (0x10 | 0x1), so masking with MixWithOthers gives 0x1 here too.
  // To detect this option itself, compare the masked value with 0x11.
  AVAudioSessionCategoryOptionInterruptSpokenAudioAndMixWithOthers = 0x11,
  AVAudioSessionCategoryOptionAllowBluetoothA2DP = 0x20,
  AVAudioSessionCategoryOptionAllowAirPlay = 0x40,
  AVAudioSessionCategoryOptionOverrideMutedMicrophoneInterruption = 0x80,
};

// The built-in | would give an integer, which does not convert back implicitly; the cast lets
// MixWithOthers | DuckOthers (0x3) be passed as options.
constexpr AVAudioSessionCategoryOptions operator|(AVAudioSessionCategoryOptions a,
                                                  AVAudioSessionCategoryOptions b) {
  return static_cast<AVAudioSessionCategoryOptions>(static_cast<std::uint64_t>(a) |
                                                    static_cast<std::uint64_t>(b));
}
constexpr AVAudioSessionCategoryOptions operator&(AVAudioSessionCategoryOptions a,
                                                  AVAudioSessionCategoryOptions b) {
  return static_cast<AVAudioSessionCategoryOptions>(static_cast<std::uint64_t>(a) &
                                                    static_cast<std::uint64_t>(b));
}
