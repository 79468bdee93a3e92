#pragma once

#include <string>

// An audio session category, named by the same strings as on the device.
using AVAudioSessionCategory = std::string;

inline const AVAudioSessionCategory AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategorySoloAmbient =
    "AVAudioSessionCategorySoloAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayback =
    "AVAudioSessionCategoryPlayback";
inline const AVAudioSessionCategory AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";
inline const AVAudioSessionCategory AVAudioSessionCategoryMultiRoute =
    "AVAudioSessionCategoryMultiRoute";

// True for the six categories above; any other string is refused by the session.
bool AVAudioSessionCategoryIsKnown(const AVAudioSessionCategory& category);
