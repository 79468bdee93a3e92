#pragma once

// Posted once on the default notification center, on the main queue, when the desktop's media
// controls cannot be reached (no session bus, or the bus refused the application); userInfo
// "reason" (std::string) says why. Now playing and remote commands go on working in-process.
inline constexpr const char* DesktopMediaControlsUnreachableNotification =
    "DesktopMediaControlsUnreachableNotification";
