#pragma once

#include <cstdint>
#include <string>

// Posted by the shared session on the default notification center, with the session as
// object, when the audio route changes. The reason is in the user info under
// AVAudioSessionRouteChangeReasonKey as an AVAudioSessionRouteChangeReason value.
inline const std::string AVAudioSessionRouteChangeNotification =
    "AVAudioSessionRouteChangeNotification";
inline const std::string AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";

// Why the route changed, with the device's raw values (5 is not used by the device).
enum AVAudioSessionRouteChangeReason : std::uint64_t {
  AVAudioSessionRouteChangeReasonUnknown = 0,
  AVAudioSessionRouteChangeReasonNewDeviceAvailable = 1,
  AVAudioSessionRouteChangeReasonOldDeviceUnavailable = 2,
  AVAudioSessionRouteChangeReasonCategoryChange = 3,
  AVAudioSessionRouteChangeReasonOverride = 4,
  AVAudioSessionRouteChangeReasonWakeFromSleep = 6,
  AVAudioSessionRouteChangeReasonNoSuitableRouteForCategory = 7,
  AVAudioSessionRouteChangeReasonRouteConfigurationChange = 8,
};
